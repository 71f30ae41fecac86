// Engine-internal: an OpenSSL message digest as an owned handle, and its
// result as lower-case hexadecimal.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>

#include "packer/common/owners.h"

namespace packer::common {

// A digest of kind `md` ready for its first bytes; null when OpenSSL refuses.
MdCtx digest_start(const EVP_MD* md);

// Ends the digest and writes it in hexadecimal; false when OpenSSL fails.
bool digest_hex(EVP_MD_CTX* d, std::string& out);

}  // namespace packer::common
