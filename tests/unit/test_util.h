// Small helpers shared by the unit tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "selftest/fixtures.h"

namespace testutil {

// Sets (or with nullptr removes) an environment variable until destroyed.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh temporary folder, removed again when the object goes away.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "hoki-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs a shell command quietly in a UTF-8 locale; its exit status.
inline int sh(const std::string& cmd) {
    return std::system(("export LC_ALL=C.UTF-8; " + cmd + " >/dev/null 2>&1").c_str());
}

// Runs a shell script that stops at its first failing command, in a UTF-8
// locale, with its output shown; its exit status.
inline int sh_checked(const std::string& cmd) {
    return std::system(("set -e; export LC_ALL=C.UTF-8; " + cmd).c_str());
}

// The start of a python3 script that builds test archives: the modules, and
// add(tar, name, data, **TarInfo fields) for one entry of any type.
inline constexpr const char* kPyTarAdd = R"PY(import io, os, sys, tarfile, zipfile
def add(t, name, data=b"", **kw):
    i = tarfile.TarInfo(name)
    for k, v in kw.items(): setattr(i, k, v)
    if i.type == tarfile.REGTYPE: i.size = len(data)
    t.addfile(i, io.BytesIO(data) if data else None)
)PY";

// Single-quotes a path for the shell.
inline std::string q(const std::string& s) { return "'" + s + "'"; }

// The awkward cases every writer and reader must carry, placed in `dir`: an
// empty folder "leer", a hidden file, non-ASCII names, an empty file and a
// link "verweis" to one of the files.
inline void awkward_files(const std::string& dir) {
    std::filesystem::create_directories(dir + "/leer");
    write(dir + "/.versteckt", "hidden\n");
    write(dir + "/Grüße ß.txt", "Grüße aus der Packstube\n");
    write(dir + "/日本語.txt", "テスト\n");
    write(dir + "/leer.txt", "");
    std::filesystem::create_symlink("Grüße ß.txt", dir + "/verweis");
}

inline std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// What a folder holds, by path relative to it: "<link:target>" for a
// symbolic link, "<dir>" for a folder, else the file's content.
inline std::map<std::string, std::string> snapshot(const std::string& root) { return selftest::snapshot(root); }

// Seeded random bytes: data nothing compresses.
inline std::string noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Random bytes thick with E8/E9 (the x86 branch converter's opcodes) and
// 00/FF (the operand tops it converts), so that every rule of the converter
// (recent opcodes, near operands, the flip loop) gets exercised.
inline std::string opcode_soup(std::size_t n, unsigned seed) {
    static const unsigned char kPick[] = {0xE8, 0xE9, 0x00, 0xFF, 0xE8, 0x00, 0xFF, 0x12, 0x7F, 0x80};
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() % 3 == 0 ? rng() : kPick[rng() % sizeof kPick]);
    return s;
}

// Text-like data with some noise: compresses, but not to nothing.
inline std::string sample(std::size_t n, unsigned seed) {
    static const char* const kWords[] = {"Hase ", "Kiste ", "packen ", "Moehre ", "\n", "1234 "};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n + 16);
    while (s.size() < n) {
        if (rng() % 9 == 0)
            s += static_cast<char>(rng());
        else
            s += kWords[rng() % 6];
    }
    s.resize(n);
    return s;
}

// One seeded damaged copy of `bytes` (not empty): a flipped bit, a byte or
// four overwritten, or a cut.
inline std::string mutate(const std::string& bytes, std::mt19937& rng) {
    std::string out = bytes;
    const std::size_t at = rng() % out.size();
    switch (rng() % 4) {
        case 0: out[at] = static_cast<char>(out[at] ^ (1u << (rng() % 8))); break;
        case 1: out[at] = static_cast<char>(rng()); break;
        case 2:
            for (std::size_t i = at; i < out.size() && i < at + 4; ++i) out[i] = static_cast<char>(rng());
            break;
        default: out.resize(at); break;
    }
    return out == bytes ? mutate(bytes, rng) : out;
}

// How two snapshots differ, one readable line per path (empty when equal).
inline std::vector<std::string> differences(const std::map<std::string, std::string>& want,
                                            const std::map<std::string, std::string>& got) {
    std::vector<std::string> out;
    for (const auto& [k, v] : want) {
        auto it = got.find(k);
        if (it == got.end())
            out.push_back("missing " + k);
        else if (it->second != v)
            out.push_back("differs " + k + " (" + std::to_string(it->second.size()) + " bytes)");
    }
    for (const auto& [k, v] : got)
        if (!want.count(k)) out.push_back("extra " + k);
    return out;
}

}  // namespace testutil
