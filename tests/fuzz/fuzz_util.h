// Shared by the fuzz targets: a scratch folder of the process's own on a
// memory file system, input written there as files for the engine's readers
// (which read volumes, not memory), strict UTF-8, and stopping loudly on a
// finding so that libFuzzer keeps the input.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

// Stops the run with a message: libFuzzer saves the input as a crash.
[[noreturn]] inline void finding(const std::string& what) {
    std::fprintf(stderr, "FUZZ FINDING: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// A folder of this process, created once and removed at exit: under
// /dev/shm when there is one, so that no input touches a disk. (Kept on the
// heap: the exit handler runs after static strings are gone.)
inline const std::string& scratch_root() {
    static const std::string* root = [] {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        auto* r = new std::string(std::string(base) + "/hoki-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(*r);
        std::filesystem::create_directories(*r);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch_root(), ec);
        });
        return r;
    }();
    return *root;
}

inline void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!f) finding("cannot write the scratch file " + path);
}

// Every sequence well-formed: no overlong form, no surrogate, nothing past U+10FFFF.
inline bool strict_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c < 0x80) n = 1;
        else if (c >= 0xC2 && c <= 0xDF) n = 2;
        else if (c == 0xE0) n = 3, lo = 0xA0;
        else if (c == 0xED) n = 3, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF) n = 3;
        else if (c == 0xF0) n = 4, lo = 0x90;
        else if (c == 0xF4) n = 4, hi = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3) n = 4;
        else return false;
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return false;
        }
        i += n;
    }
    return true;
}

// Reads the input front to back: small numbers for the target's choices.
class Picker {
public:
    Picker(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    std::uint8_t byte() { return at_ < n_ ? p_[at_++] : 0; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | byte();
        return v;
    }
    const std::uint8_t* rest() const { return p_ + std::min(at_, n_); }
    std::size_t left() const { return at_ < n_ ? n_ - at_ : 0; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t at_ = 0;
};

}  // namespace fuzz
