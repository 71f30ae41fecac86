/*
 * Encrypts ZIP entry data with AES-256 in counter mode and authenticates it with HMAC-SHA1,
 * keeping the per-entry state in Aes. fill_salt runs first to make the salt. derive_keys then
 * turns the password and salt into the cipher key, the MAC key and a two-byte verifier. encrypt is
 * called for each piece in data order, because it carries the counter and an unused keystream tail
 * from one call to the next. auth_code closes the MAC over all ciphertext and cuts it to ten
 * bytes.
 */
#include "writers/zipw_aes.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace zipw::detail {

namespace {

constexpr int kIterations = 1000;
constexpr std::size_t kKeyLength = 32;
// Derived bytes: 32 for the AES key, 32 for the HMAC key, then 2 for the password verifier.
constexpr std::size_t kDerived = 2 * kKeyLength + 2;
// Keystream blocks produced per cipher call.
constexpr std::size_t kBatch = 256;

// Increments the 16-byte counter as a little-endian number: a byte that wraps to zero carries into
// the next one.
void next_counter(unsigned char counter[16]) {
    for (int i = 0; i < 16; ++i)
        if (++counter[i] != 0) break;
}

}  // namespace

Aes::Aes() = default;

Aes::~Aes() {
    EVP_CIPHER_CTX_free(cipher);
    EVP_MAC_CTX_free(mac);
    OPENSSL_cleanse(block, sizeof block);
}

bool fill_salt(Aes& aes) {
    std::size_t got = 0;
    while (got < sizeof aes.salt) {
        const ssize_t n = getrandom(aes.salt + got, sizeof aes.salt - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    if (got == sizeof aes.salt) return true;
    // Without getrandom (very old kernels) the C++ library's device serves.
    try {
        std::random_device device;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t v = device();
            std::memcpy(aes.salt + 4 * i, &v, 4);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool derive_keys(Aes& aes, const std::string& password) {
    unsigned char derived[kDerived];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), aes.salt,
                          static_cast<int>(sizeof aes.salt), kIterations, EVP_sha1(),
                          static_cast<int>(kDerived), derived) != 1)
        return false;

    bool ok = false;
    aes.cipher = EVP_CIPHER_CTX_new();
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (hmac) aes.mac = EVP_MAC_CTX_new(hmac);
    EVP_MAC_free(hmac);
    // ECB over successive counter blocks with padding off yields the counter-mode keystream, with
    // output size equal to input size.
    if (aes.cipher && aes.mac &&
        EVP_EncryptInit_ex(aes.cipher, EVP_aes_256_ecb(), nullptr, derived, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(aes.cipher, 0) == 1) {
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end(),
        };
        ok = EVP_MAC_init(aes.mac, derived + kKeyLength, kKeyLength, params) == 1;
    }
    aes.verifier[0] = derived[2 * kKeyLength];
    aes.verifier[1] = derived[2 * kKeyLength + 1];
    OPENSSL_cleanse(derived, sizeof derived);
    return ok;
}

bool encrypt(Aes& aes, unsigned char* data, std::size_t length) {
    unsigned char* p = data;
    std::size_t left = length;
    // Keystream left over from the previous call is used first.
    while (left > 0 && aes.used < 16) {
        *p++ ^= aes.block[aes.used++];
        --left;
    }
    unsigned char counters[kBatch * 16];
    unsigned char stream[kBatch * 16];
    while (left > 0) {
        const std::size_t blocks = std::min(kBatch, (left + 15) / 16);
        for (std::size_t i = 0; i < blocks; ++i) {
            next_counter(aes.counter);
            std::memcpy(counters + 16 * i, aes.counter, 16);
        }
        int produced = 0;
        if (EVP_EncryptUpdate(aes.cipher, stream, &produced, counters, static_cast<int>(blocks * 16)) != 1 ||
            produced != static_cast<int>(blocks * 16))
            return false;
        const std::size_t n = std::min(left, blocks * 16);
        for (std::size_t i = 0; i < n; ++i) p[i] ^= stream[i];
        // The last block may be used only in part; the rest serves the next call.
        std::memcpy(aes.block, stream + (blocks - 1) * 16, 16);
        // For 20 bytes left, two blocks are made and all 20 bytes are used, so used becomes 4,
        // leaving 12 keystream bytes for the next call.
        aes.used = n - (blocks - 1) * 16;
        p += n;
        left -= n;
    }
    OPENSSL_cleanse(stream, sizeof stream);
    // The MAC covers the data after encryption, since the buffer now holds ciphertext.
    return EVP_MAC_update(aes.mac, data, length) == 1;
}

bool auth_code(Aes& aes, unsigned char out[10]) {
    unsigned char full[EVP_MAX_MD_SIZE];
    std::size_t n = 0;
    // The full HMAC-SHA1 result is cut to its first 10 bytes.
    if (EVP_MAC_final(aes.mac, full, &n, sizeof full) != 1 || n < 10) return false;
    std::memcpy(out, full, 10);
    return true;
}

}  // namespace zipw::detail
