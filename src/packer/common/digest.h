// Engine-internal: an OpenSSL message digest as an owned handle, and its
// result as lower-case hexadecimal.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>

#include "packer/common/owners.h"

namespace packer::digest {

using Handle = common::MdCtx;

// A digest of kind `md` ready for its first bytes; null when OpenSSL refuses.
Handle start(const EVP_MD* md);

// Ends the digest and writes it in hexadecimal; false when OpenSSL fails.
bool finish_hex(EVP_MD_CTX* d, std::string& out);

}  // namespace packer::digest
