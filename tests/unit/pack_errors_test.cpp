#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "packer/pack.h"
#include "selftest/check.h"
#include "selftest/checks_pack.h"
#include "test_util.h"

namespace fs = std::filesystem;
using packer::Format;
using testutil::TempDir;

namespace {

std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

packer::PackOptions options_for(Format f) {
    packer::PackOptions o;
    o.format = f;
    return o;
}

struct Refusal {
    const char* what;
    std::vector<std::string> inputs;  // relative to the temp folder
    std::string output;               // relative to the temp folder
    Format format;
    std::string password;
    std::uint64_t split;
    const char* error;
    std::string detail;  // "@name…": the temp folder's path of name, then the rest
};

// Every refusal leaves the folder as it was.
TEST(PackErrors, RefusalsTouchNothing) {
    const Refusal cases[] = {
        {"password with tar", {"in"}, "x.tar.gz", Format::TarGz, "geheim", 0, "err.password_format", ""},
        {"password with 7z", {"in"}, "x.7z", Format::SevenZ, "geheim", 0, "err.password_format", ""},
        {"missing input", {"in", "fehlt"}, "x.tar", Format::Tar, "", 0, "err.read", "@fehlt: " + std::string(std::strerror(ENOENT))},
        {"only the target itself", {"x.tar"}, "x.tar", Format::Tar, "", 0, "err.nothing", ""},
        {"no target folder", {"in"}, "gibtsnicht/x.tar", Format::Tar, "", 0, "err.write",
         std::strerror(ENOENT)},
        {"target below a file", {"in"}, "in/a.txt/x.tar", Format::Tar, "", 0, "err.write",
         std::strerror(ENOTDIR)},
        {"split too small", {"in"}, "x.tar", Format::Tar, "", 65535, "err.write", "Teilgroesse zu klein"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        fs::create_directories(d / "in");
        testutil::write(d / "in/a.txt", "a");
        const auto before = listing(d.path());
        std::vector<std::string> inputs;
        for (const auto& i : c.inputs) inputs.push_back(d / i);
        packer::PackOptions o = options_for(c.format);
        o.password = c.password;
        o.split_bytes = c.split;
        const packer::Result r = packer::pack(inputs, d / c.output, o, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.error, c.error);
        // "@name" in a detail stands for the path of `name` in the temp folder.
        EXPECT_EQ(r.detail, c.detail.rfind('@', 0) == 0 ? d / c.detail.substr(1) : c.detail);
        EXPECT_EQ(listing(d.path()), before);
        EXPECT_EQ(listing(d / "in"), std::vector<std::string>{"a.txt"});
    }
}

// Cancel from another thread once data flows: no archive, no ".part", no
// error key.
TEST(PackErrors, CancelMidwayLeavesNothing) {
    TempDir d;
    fs::create_directories(d / "in");
    // Enough work that the cancel lands midway even on a busy machine.
    std::string data(16 * 1024 * 1024, '\0');
    std::uint32_t x = 12345;
    for (auto& c : data) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    testutil::write(d / "in/eins.bin", data);
    testutil::write(d / "in/zwei.bin", data);
    testutil::write(d / "in/drei.bin", data);
    fs::create_directories(d / "out");
    for (Format f : {Format::TarXz, Format::TarGz, Format::TarBz2}) {
        SCOPED_TRACE(packer::label(f));
        packer::Progress progress;
        std::thread canceller([&] {
            while (progress.done.load() == 0) std::this_thread::yield();
            progress.cancel = true;
        });
        packer::PackOptions o = options_for(f);
        o.strength = 2;
        o.split_bytes = f == Format::TarBz2 ? 100000 : 0;
        const packer::Result r = packer::pack({d / "in"}, d / "out/x" + packer::extension(f), o, &progress);
        canceller.join();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.error, "");
        EXPECT_LT(progress.done.load(), progress.total.load());
        EXPECT_TRUE(listing(d / "out").empty());
    }
}

// Runs `body` in a forked child (which may drop its rights or limit itself)
// and returns what it reported; "child:…" when the child itself failed.
template <typename Body>
std::string in_child(Body body) {
    int fds[2];
    if (::pipe(fds) != 0) return "child: pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string report = body();
        const ssize_t ignored = ::write(fds[1], report.data(), report.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "child: died";
    return out;
}

std::string random_bytes(std::size_t n, std::uint32_t x) {
    std::string data(n, '\0');
    for (auto& c : data) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return data;
}

struct PackCase {
    const char* what;
    std::vector<std::string> inputs;
    Format format;
    std::uint64_t split;
    const char* error;
    std::string detail;
};

// Packs every case into `out_dir`; a line per mismatch, and a line when
// anything is left behind in `out_dir`.
std::string check_cases(const std::vector<PackCase>& cases, const std::string& out_dir) {
    std::string report;
    for (const PackCase& c : cases) {
        packer::PackOptions o = options_for(c.format);
        o.split_bytes = c.split;
        const packer::Result r = packer::pack(c.inputs, out_dir + "/x" + packer::extension(c.format), o, nullptr);
        if (r.ok || r.error != c.error || r.detail != c.detail)
            report += std::string(c.what) + ": ok=" + std::to_string(r.ok) + " " + r.error + " (" + r.detail + ")\n";
        const auto left = listing(out_dir);
        if (!left.empty()) report += std::string(c.what) + ": left " + left.front() + "\n";
    }
    return report;
}

// Inputs that cannot be read fail the archive with err.read naming the path:
// a folder that cannot be listed (it would be packed empty) and a file that
// cannot be opened (for every writer). Nothing is left behind.
TEST(PackErrors, UnreadableInputsFailWithErrRead) {
    TempDir d;
    ::chmod(d.path().c_str(), 0777);
    fs::create_directories(d / "in/zu");
    fs::create_directories(d / "out");
    testutil::write(d / "in/zu/a.txt", "a");
    testutil::write(d / "in/geheim.txt", "geheim");
    testutil::write(d / "in/offen.txt", "offen");
    ::chmod((d / "in/zu").c_str(), 0);
    ::chmod((d / "in/geheim.txt").c_str(), 0);
    ::chmod((d / "out").c_str(), 0777);
    const std::string denied = std::strerror(EACCES);
    std::vector<PackCase> cases = {
        {"closed folder", {d / "in/offen.txt", d / "in/zu"}, Format::Tar, 0, "err.read", d / "in/zu: " + denied},
        {"closed folder inside", {d / "in"}, Format::Zip, 0, "err.read", d / "in/zu: " + denied},
    };
    for (Format f : {Format::Tar, Format::TarGz, Format::TarZst, Format::Zip, Format::SevenZ})
        cases.push_back({packer::label(f), {d / "in/offen.txt", d / "in/geheim.txt"}, f, 0, "err.read",
                         "geheim.txt: " + denied});
    const std::string report = in_child([&]() -> std::string {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return "skip";
        return check_cases(cases, d / "out");
    });
    ::chmod((d / "in/zu").c_str(), 0755);
    if (report == "skip") GTEST_SKIP() << "cannot drop root rights to test unreadable inputs";
    EXPECT_EQ(report, "");
}

// A full disk fails with err.write and the system's own words, for a single
// file and for a split set of every writer, and leaves nothing there. The
// disk is a 1 MiB tmpfs (needs root); a file-size limit plays it for single
// files everywhere.
TEST(PackErrors, FullDiskSaysWhy) {
    TempDir d;
    fs::create_directories(d / "in");
    testutil::write(d / "in/zufall.bin", random_bytes(1536 * 1024, 7));
    testutil::write(d / "in/klein.txt", "klein");
    const auto cases_for = [&](const std::string& why, bool split) {
        std::vector<PackCase> cases;
        for (Format f : {Format::Tar, Format::TarZst, Format::TarGz, Format::Zip, Format::SevenZ}) {
            cases.push_back({packer::label(f), {d / "in"}, f, 0, "err.write", why});
            if (split) cases.push_back({"split", {d / "in"}, f, 300000, "err.write", why});
        }
        return cases;
    };

    fs::create_directories(d / "begrenzt");
    const std::string limited = in_child([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = 1024 * 1024;
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return std::string("child: setrlimit");
        return check_cases(cases_for(std::strerror(EFBIG), false), d / "begrenzt");
    });
    EXPECT_EQ(limited, "");

    fs::create_directories(d / "voll");
    if (::mount("tmpfs", (d / "voll").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no 1 MiB tmpfs for the full-disk case (needs root): " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{d / "voll"};
    EXPECT_EQ(check_cases(cases_for(std::strerror(ENOSPC), true), d / "voll"), "");
}

TEST(PackErrors, SelftestCancelCheck) {
    TempDir d;
    fs::create_directories(d / "Testordner");
    testutil::write(d / "Testordner/a.txt", "a");
    const int before = selftest::failures();
    selftest::run_cancel_check(d.path(), d / "Testordner");
    EXPECT_EQ(selftest::failures(), before);
    EXPECT_EQ(listing(d.path()), std::vector<std::string>{"Testordner"});
}

}  // namespace
