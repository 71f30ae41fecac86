// Records shared by every archive-engine operation and its caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>


namespace packer {

// The writable archive formats; the table of their names is in formats.h.
enum class Format : std::int32_t {
    Zip = 0,
    SevenZ = 1,
    TarGz = 2,
    TarXz = 3,
    TarZst = 4,
    TarBz2 = 5,
    TarLz4 = 6,
    Tar = 7,
};

inline constexpr int kFormatCount = 8;

// A string that one thread replaces while another reads it every frame.
class LockedText {
public:
    void set(std::string text) {
        std::lock_guard<std::mutex> lock(m_);
        text_ = std::move(text);
    }
    std::string get() const {
        std::lock_guard<std::mutex> lock(m_);
        return text_;
    }
    void clear() { set(std::string()); }

private:
    mutable std::mutex m_;
    std::string text_;
};

// Shared between one running operation (the worker writes) and the UI
// (reads everything, writes only `cancel`).
struct Progress {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<std::int32_t> files{0};  // finished entries that are not folders
    std::atomic<bool> cancel{false};
    LockedText name;
};

struct Result {
    bool ok = false;
    bool cancelled = false;
    std::string error;   // translation key ("err.…"), empty on success
    std::string detail;  // technical detail for log and terminal
    std::string path;
    std::uint64_t bytes_in = 0;
    std::uint64_t bytes_out = 0;
    std::int32_t entries = 0;
    std::int32_t files = 0;  // the entries that are not folders (what a listing counts as files)
    std::int32_t skipped = 0;
    std::vector<std::string> skipped_names;  // the first few skipped entries
    std::int32_t threads = 1;
    std::vector<std::string> parts;
    std::string md5;
    std::string sha256;
    double hash_seconds = 0.0;
};

struct PackOptions {
    Format format = Format::Zip;
    std::int32_t strength = 1;
    std::string password;
    std::int32_t threads = 0;
    std::uint64_t split_bytes = 0;
    bool checksums = true;
};

}  // namespace packer
