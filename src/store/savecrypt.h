// The seal around the settings file: authenticated encryption with a key
// that is built at run time and never stored.
//
// Layout: "HOKI", version byte 1, 24-byte nonce, 16-byte tag, ciphertext
// exactly as long as the plain text.
#pragma once

#include <string>

namespace savecrypt {

// The sealed bytes for the text ("" only if the crypto library cannot start).
std::string encrypt(const std::string& plain);

// 0: unsealed, *out holds the text; 1: empty input; 2: seal broken.
// *out (when given) is cleared first.
int decrypt(const std::string& sealed, std::string* out);

// At least 45 bytes beginning with "HOKI"; the version is not looked at.
bool looks_sealed(const std::string& bytes);

}  // namespace savecrypt
