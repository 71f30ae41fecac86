// Extraction where the system refuses the extraction thread a working
// folder of its own (sandboxes that forbid unshare): the same results.
#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <map>
#include <sched.h>

#include "packer/unpack.h"
#include "test_util.h"

namespace fs = std::filesystem;
using testutil::exists;
using testutil::q;
using testutil::snapshot;
using testutil::TempDir;

namespace {

constexpr auto sh = testutil::sh_checked;

// From here on unshare() fails with EPERM in this process.
bool forbid_unshare() {
    // The classic BPF program loads the syscall number from seccomp_data; if it equals unshare the
    // jump falls through to the EPERM return, any other number skips one instruction to ALLOW. The
    // jump offsets count instructions after the jump, so the four statements must stay in this
    // order.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog prog{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    // PR_SET_NO_NEW_PRIVS has to succeed first, because an unprivileged process may not install a
    // seccomp filter without it. A filter cannot be removed once set, which is why it is installed
    // only in the forked child.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

}  // namespace

TEST(UnpackSandbox, WithoutUnshareTheSameRulesHold) {
    TempDir d;
    fs::create_directories(d / "outside");
    // Both archives hold a 0555 folder whose file appears twice, where the later "two" must win,
    // and a link leading outside with an entry through it. They also hold a name above the root
    // and a hard link to the duplicate. Truncating at 100000 bytes cuts into big.bin's 200000
    // random bytes, so cut.tar fails partway.
    const std::string script = std::string(testutil::kPyTarAdd) + R"PY(
base = sys.argv[1]
for name, cut in (("s.tar", False), ("cut.tar", True)):
    with tarfile.open(os.path.join(base, name), "w") as t:
        add(t, "ro", type=tarfile.DIRTYPE, mode=0o555)
        add(t, "ro/f.txt", b"one")
        add(t, "ro/f.txt", b"two")
        add(t, "link", type=tarfile.SYMTYPE, linkname=os.path.join(base, "outside"))
        add(t, "link/through.txt", b"x")
        add(t, "../up.txt", b"x")
        add(t, "hard", type=tarfile.LNKTYPE, linkname="ro/f.txt")
        add(t, "big.bin", os.urandom(200000))
    if cut:
        with open(os.path.join(base, name), "r+b") as f: f.truncate(100000)
)PY";
    testutil::write(d / "mk.py", script);
    ASSERT_EQ(sh("python3 " + q(d / "mk.py") + " " + q(d.path())), 0);

    // The filter goes into a child so the test process keeps unshare. gtest assertions cannot
    // report from the child, so it reports through its exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!forbid_unshare()) ::_exit(90);
        if (::unshare(CLONE_FS) == 0 || errno != EPERM) ::_exit(91);
        // Bit mask of failed checks, e.g. a wrong duplicate plus a leftover gives 2 | 8 = 10;
        // _exit skips the child's TempDir destructor, which would otherwise delete the folder the
        // parent still inspects.
        int bad = 0;
        const auto r = packer::unpack(d / "s.tar", d / "out", "", nullptr, nullptr);
        if (!r.ok || r.skipped != 2) bad |= 1;
        if (testutil::read(d / "out/ro/f.txt") != "two" || testutil::read(d / "out/hard") != "two") bad |= 2;
        if (!fs::is_empty(d / "outside") || exists(d / "up.txt")) bad |= 4;
        const auto c = packer::unpack(d / "cut.tar", d / "gone", "", nullptr, nullptr);
        if (c.error != "err.damaged" || exists(d / "gone") || exists(d / "gone.part")) bad |= 8;
        ::_exit(bad);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    // Exit code 90 means the environment allows no seccomp filter, so the rules cannot be tested
    // here.
    if (code == 90) GTEST_SKIP() << "cannot install a seccomp filter here";
    ASSERT_NE(code, 91) << "the filter did not stop unshare";
    EXPECT_EQ(code & 1, 0) << "not extracted, or wrong number skipped";
    EXPECT_EQ(code & 2, 0) << "the later duplicate or the hard link is wrong";
    EXPECT_EQ(code & 4, 0) << "something was written outside";
    EXPECT_EQ(code & 8, 0) << "a failure left something behind";
}
