// Engine-internal: MD5 and SHA-256 of an archive computed while it is
// written, instead of reading it back afterwards. Only for output written
// strictly front to back (the tar family): a patch makes the digests void
// and the caller reads the files as before.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "packer/io/sink.h"

namespace packer {

class DigestThread;

class HashingSink final : public Sink {
public:
    explicit HashingSink(std::unique_ptr<Sink> inner);
    ~HashingSink() override;

    bool write(const void* data, std::size_t length) override;
    std::uint64_t tell() const override { return inner_->tell(); }
    bool patch(std::uint64_t offset, const void* data, std::size_t length) override;
    bool commit(std::vector<std::string>* names) override;
    void discard() override;
    const std::string& failure() const override { return inner_->failure(); }

    // Lower-case hexadecimal digests of every byte written, once the bytes
    // still in flight are hashed; false (outputs untouched) when they are
    // void or could not be computed.
    bool digests(std::string* md5, std::string* sha256);

private:
    void hand_over();

    std::unique_ptr<Sink> inner_;
    std::vector<unsigned char> buffer_;
    std::unique_ptr<DigestThread> md5_;
    std::unique_ptr<DigestThread> sha256_;
    bool void_ = false;
};

}  // namespace packer
