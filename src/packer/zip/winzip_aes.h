// WinZip AES-256 (AE-2) for one entry: PBKDF2-HMAC-SHA1 key derivation,
// AES in counter mode with a little-endian counter that starts at 1, and
// HMAC-SHA1 over the ciphertext.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "packer/common/owners.h"
#include "packer/zip/write_internal.h"

typedef struct evp_mac_ctx_st EVP_MAC_CTX;

namespace packer::zip {

struct Aes {
    Aes();
    ~Aes();
    Aes(const Aes&) = delete;
    Aes& operator=(const Aes&) = delete;

    common::CipherCtx cipher;   // AES-256-ECB, no padding
    EVP_MAC_CTX* mac = nullptr;  // HMAC-SHA1
    unsigned char counter[16] = {};
    unsigned char block[16] = {};      // current keystream block
    std::size_t used = 16;             // keystream bytes used (16: exhausted)
    unsigned char salt[16] = {};
    unsigned char verifier[2] = {};
};

// PBKDF2 with HMAC-SHA1 (RFC 8018), `length` bytes (at most 80) into `out`.
bool pbkdf2_sha1(const std::string& password, const unsigned char* salt, std::size_t salt_length, int iterations,
                 unsigned char* out, std::size_t length);

// Fills the salt from the system's random source.
bool fill_salt(Aes& aes);

// Derives the AES key, the HMAC key and the verifier from the password and
// the salt (1000 iterations). Runs on a worker. `strength` 1, 2 or 3 selects
// AES-128, -192 or -256 with a salt of 8, 12 or 16 bytes (the writer uses 3).
bool derive_keys(Aes& aes, const std::string& password, int strength = 3);

// Encrypts in place and feeds the ciphertext to the HMAC.
bool encrypt(Aes& aes, unsigned char* data, std::size_t length);

// Feeds the ciphertext to the HMAC and decrypts it in place.
bool decrypt(Aes& aes, unsigned char* data, std::size_t length);

// The 10-byte authentication code of everything encrypted.
bool auth_code(Aes& aes, unsigned char out[10]);

}  // namespace packer::zip
