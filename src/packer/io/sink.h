// io/ holds what the archive writers and readers write to and read from:
// the sinks (this file; one file, numbered volumes, hashing), the volumes of
// a split archive, the input files and items collected for packing. It may
// include common/ only.
//
// This file: output of every archive writer: one file or numbered volumes,
// written under temporary names that this process created itself
// ("x.zip.part", or "x.zip.1.part" … when that name is taken) and made visible
// only by commit().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

    // System message of the first failed write, flush, sync, close or
    // rename; empty while nothing failed.
    virtual const std::string& failure() const { return failure_; }

    // split_bytes 0: one file; >= 65536: volumes of that size; else refused
    // with "Teilgroesse zu klein".
    static std::unique_ptr<Sink> open(const std::string& path, std::uint64_t split_bytes,
                                      std::string* error);

protected:
    // Keeps the first message only: later failures are consequences.
    void note_failure(int error_number);

private:
    std::string failure_;
};

// Creates a temporary file for `final_name` that nobody else holds: exclusive
// creation, never through a symbolic link, first "final_name.part", then
// "final_name.1.part", "final_name.2.part" … while those exist. Returns the
// open file (read and write) and its name, or null with errno set.
std::FILE* create_temporary(const std::string& final_name, std::string* chosen);

// Removes base.(first), base.(first+1) … as long as they are regular files:
// volumes of an earlier, longer split set under the same name.
void remove_stale_volumes(const std::string& base, int first);

// base + "." + n as %03d.
std::string part_name(const std::string& base, int n);

// Keeps what a file being written has waiting for the disk to a few
// megabytes: every window written is handed to the disk at once and the one
// before it waited for, so that the final sync at commit is short and the
// writers' pace (and so the progress) is the disk's.
struct Writeback {
    std::uint64_t started = 0;  // handed to the disk up to here
    std::uint64_t settled = 0;  // on the disk up to here
};
void write_behind(std::FILE* file, std::uint64_t end, Writeback& w);

// Recognises a member of a split set (name ending in ".NNN" whose first
// volume exists) and lists the whole set in volume order.
bool split_parts(const std::string& path, std::vector<std::string>* parts, std::string* base);
