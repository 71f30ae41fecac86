#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "packer/io/sink.h"

namespace packer::io {

// Numbered volumes base.001, base.002 … of part_size bytes each, all kept
// open until commit or discard because patch may rewrite any of them. An
// output that fits into one volume is committed as base itself.
class SplitSink final : public Sink {
public:
    SplitSink(std::string path, std::uint64_t part_size);
    ~SplitSink() override;
    SplitSink(const SplitSink&) = delete;
    SplitSink& operator=(const SplitSink&) = delete;

    bool write(const void* data, std::size_t length) override;
    std::uint64_t tell() const override;
    bool patch(std::uint64_t offset, const void* data, std::size_t length) override;
    bool commit(std::vector<std::string>* names) override;
    void discard() override;

private:
    bool open_volume();
    void close_all();
    void remove_temporaries();

    std::string path_;
    std::uint64_t part_size_;
    std::uint64_t total_ = 0;
    Writeback writeback_;  // of the volume written last
    std::vector<std::FILE*> files_;
    std::vector<std::string> temporaries_;  // the name of each volume's temporary
    bool finished_ = false;
};

}  // namespace packer::io
