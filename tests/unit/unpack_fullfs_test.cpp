// Extraction onto a file system that runs out of space or inodes, and the
// clean-up of read-only folders by a user without root's powers.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "packer/unpack.h"
#include "test_util.h"

namespace fs = std::filesystem;
using testutil::exists;
using testutil::q;
using testutil::TempDir;

namespace {

// A tmpfs of the given size and inode count, mounted on a fresh folder and
// unmounted again. Needs root; `why` says what was missing otherwise.
class SmallFs {
public:
    SmallFs(const std::string& size, int inodes) {
        if (::geteuid() != 0) {
            why_ = "needs root to mount a small tmpfs";
            return;
        }
        const std::string opts = "size=" + size + ",nr_inodes=" + std::to_string(inodes) + ",mode=0755";
        if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, opts.c_str()) != 0) {
            why_ = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallFs() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }
    std::string operator/(const std::string& name) const { return dir_ / name; }
    std::vector<std::string> items() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_.path())) out.push_back(e.path().filename());
        return out;
    }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

constexpr auto sh = testutil::sh_checked;

}  // namespace

// A full disk used to give zero-filled files and success; too few inodes
// left most files out and still said success.
TEST(UnpackFullDisk, NoSpaceOrNoInodesIsAWriteErrorAndLeavesNothing) {
    TempDir d;
    ASSERT_EQ(sh("cd " + q(d.path()) + " && mkdir big many && for i in 1 2 3; do head -c 1500000 /dev/urandom > "
                 "big/f$i; done && for i in $(seq 1 100); do echo $i > many/n$i; done && "
                 "tar -czf big.tar.gz big && tar -cf many.tar many"),
              0);
    struct Case {
        const char* archive;
        const char* size;
        int inodes;
    };
    const Case cases[] = {{"big.tar.gz", "2m", 1000}, {"many.tar", "8m", 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        SmallFs small(c.size, c.inodes);
        if (!small.ok()) GTEST_SKIP() << small.why();
        const auto r = packer::unpack(d / c.archive, small / "out", "", nullptr, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "err.write") << r.detail;
        EXPECT_NE(r.detail.find(std::strerror(ENOSPC)), std::string::npos) << r.detail;
        EXPECT_EQ(small.items(), std::vector<std::string>{}) << "neither the target nor a .part folder stays";
    }
}

// The archive may make folders read-only (even 0000); a failed extraction
// must still remove everything, also for a user whom permissions bind.
// Filling an existing folder moves such folders up as well.
TEST(UnpackFullDisk, ReadOnlyFoldersAreRemovedAndMovedWithoutRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    TempDir d;
    ASSERT_EQ(::chmod(d.path().c_str(), 0777), 0);
    const std::string script = std::string(testutil::kPyTarAdd) + R"PY(
base = sys.argv[1]
for name, cut in (("ok.tar", False), ("cut.tar", True)):
    with tarfile.open(os.path.join(base, name), "w") as t:
        add(t, "ro", type=tarfile.DIRTYPE, mode=0o555)
        add(t, "ro/f.txt", b"inside", mode=0o444)
        add(t, "ro/locked", type=tarfile.DIRTYPE, mode=0o000)
        add(t, "ro/locked/g.txt", b"deeper")
        add(t, "big.bin", os.urandom(300000))
    if cut:
        with open(os.path.join(base, name), "r+b") as f: f.truncate(150000)
)PY";
    testutil::write(d / "mk.py", script);
    ASSERT_EQ(sh("python3 " + q(d / "mk.py") + " " + q(d.path())), 0);
    fs::create_directories(d / "empty");
    ASSERT_EQ(::chmod((d / "empty").c_str(), 0777), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int bad = 0;
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
        const auto failed = packer::unpack(d / "cut.tar", d / "out", "", nullptr, nullptr);
        if (failed.ok || failed.error != "err.damaged") bad |= 1;
        if (exists(d / "out") || exists(d / "out.part")) bad |= 2;
        const auto filled = packer::unpack(d / "ok.tar", d / "empty", "", nullptr, nullptr);
        if (!filled.ok) std::fprintf(stderr, "%s %s\n", filled.error.c_str(), filled.detail.c_str());
        struct stat st {};
        if (!filled.ok || ::stat((d / "empty/ro").c_str(), &st) != 0 || (st.st_mode & 07777) != 0555) bad |= 4;
        if (testutil::read(d / "empty/ro/f.txt") != "inside" || exists(d / "empty/.hoppelkiste.part")) bad |= 8;
        ::_exit(bad);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 90) << "could not become user 65534";
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the cut archive did not fail as damaged";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the failed extraction left something behind";
    EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "filling an existing folder with a read-only folder failed";
    EXPECT_EQ(WEXITSTATUS(status) & 8, 0) << "content or temporary folder wrong after filling";
    // TempDir runs as root and removes the rest, whatever its permissions.
}
