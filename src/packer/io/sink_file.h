/*
 * Declares FileSink, the Sink for unsplit output. It owns the open temporary stream and its name,
 * and counts the bytes written for tell and for the bounds of patch. Copying is deleted because
 * two copies would close and remove the same temporary.
 */
#pragma once

#include <cstdio>
#include <string>

#include "packer/io/sink.h"

namespace packer::io {

class FileSink final : public Sink {
public:
    // `file` is the open temporary `part` (see create_temporary).
    FileSink(std::string path, std::string part, std::FILE* file);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool write(const void* data, std::size_t length) override;
    std::uint64_t tell() const override;
    bool patch(std::uint64_t offset, const void* data, std::size_t length) override;
    bool commit(std::vector<std::string>* names) override;
    void discard() override;

private:
    std::string path_;
    std::string part_;
    std::FILE* file_ = nullptr;
    std::uint64_t total_ = 0;
    Writeback writeback_;
};

}  // namespace packer::io
