// Output of every archive writer: one file or numbered volumes, written under
// temporary ".part" names and made visible only by commit().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Sink {
public:
    virtual ~Sink() = default;
    virtual bool write(const void* data, std::size_t length) = 0;
    virtual std::uint64_t tell() const = 0;
    // Overwrites bytes already written; the write position stays at the end.
    virtual bool patch(std::uint64_t offset, const void* data, std::size_t length) = 0;
    // Renames the temporary files to their final names, appending those names
    // (in volume order) to `names` when given.
    virtual bool commit(std::vector<std::string>* names) = 0;
    // Abandons the output and removes the temporary files.
    virtual void discard() = 0;

    // split_bytes 0: one file; >= 65536: volumes of that size; else refused
    // with "Teilgroesse zu klein".
    static std::unique_ptr<Sink> open(const std::string& path, std::uint64_t split_bytes,
                                      std::string* error);
};

// base + "." + n as %03d.
std::string part_name(const std::string& base, int n);

// Recognises a member of a split set (name ending in ".NNN" whose first
// volume exists) and lists the whole set in volume order.
bool split_parts(const std::string& path, std::vector<std::string>* parts, std::string* base);
