// Engine-internal: an OpenSSL message digest as an owned handle, and its
// result as lower-case hexadecimal.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace packer::digest {

struct Free {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Handle = std::unique_ptr<EVP_MD_CTX, Free>;

// A digest of kind `md` ready for its first bytes; null when OpenSSL refuses.
Handle start(const EVP_MD* md);

// Ends the digest and writes it in hexadecimal; false when OpenSSL fails.
bool finish_hex(EVP_MD_CTX* d, std::string& out);

}  // namespace packer::digest
