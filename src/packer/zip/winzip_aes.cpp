// The key derivation below drives OpenSSL's SHA-1 block function directly;
// that interface is marked deprecated in OpenSSL 3 but stays available.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "packer/zip/winzip_aes.h"

#include <openssl/sha.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sys/random.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <random>

namespace packer::zip {

namespace {

constexpr int kIterations = 1000;
constexpr std::size_t kKeyLength = 32;
constexpr std::size_t kDerived = 2 * kKeyLength + 2;
// Keystream blocks produced per cipher call.
constexpr std::size_t kBatch = 256;

void next_counter(unsigned char counter[16]) {
    for (int i = 0; i < 16; ++i)
        if (++counter[i] != 0) break;
}

// The five SHA-1 state words, and the digest they stand for: the words in
// big-endian order.
struct Words {
    std::uint32_t h[5];
};

Words words_of(const SHA_CTX& c) { return Words{{c.h0, c.h1, c.h2, c.h3, c.h4}}; }

void set_words(SHA_CTX& c, const Words& w) {
    c.h0 = w.h[0];
    c.h1 = w.h[1];
    c.h2 = w.h[2];
    c.h3 = w.h[3];
    c.h4 = w.h[4];
}

// A word as stored big-endian, and back: the same swap both ways.
std::uint32_t big_endian(std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    return v;
}

void put_digest(const Words& w, unsigned char out[20]) {
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t be = big_endian(w.h[i]);
        std::memcpy(out + 4 * i, &be, 4);
    }
}

Words words_of_digest(const unsigned char in[20]) {
    Words w;
    for (int i = 0; i < 5; ++i) {
        std::uint32_t be;
        std::memcpy(&be, in + 4 * i, 4);
        w.h[i] = big_endian(be);
    }
    return w;
}

// The HMAC's inner and outer key blocks, hashed once: every later hash
// starts from one of these two contexts.
void hmac_contexts(const std::string& password, SHA_CTX* inner, SHA_CTX* outer) {
    unsigned char key[SHA_CBLOCK] = {};
    if (password.size() > SHA_CBLOCK) {
        SHA1(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);
    } else {
        std::memcpy(key, password.data(), password.size());
    }
    unsigned char pad[SHA_CBLOCK];
    for (int i = 0; i < SHA_CBLOCK; ++i) pad[i] = key[i] ^ 0x36;
    SHA1_Init(inner);
    SHA1_Update(inner, pad, sizeof pad);
    for (int i = 0; i < SHA_CBLOCK; ++i) pad[i] = key[i] ^ 0x5c;
    SHA1_Init(outer);
    SHA1_Update(outer, pad, sizeof pad);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
}

// The first U of output block `index` (1-based): the HMAC of the salt and
// the index. It becomes the message of the next round in `block` (one
// padded block holding a 20-byte message after a 64-byte key block: the
// value, the end marker and the bit length 84 * 8 = 672) and the start of
// the block's running sum.
bool first_round(const SHA_CTX& inner, const SHA_CTX& outer, const unsigned char* salt, std::size_t salt_length,
                 std::uint32_t index, unsigned char* block, Words* sum) {
    block[SHA_DIGEST_LENGTH] = 0x80;
    block[SHA_CBLOCK - 2] = 672 >> 8;
    block[SHA_CBLOCK - 1] = 672 & 0xff;
    const unsigned char be[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                 static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    unsigned char u[SHA_DIGEST_LENGTH];
    SHA_CTX c = inner;
    bool ok = SHA1_Update(&c, salt, salt_length) == 1 && SHA1_Update(&c, be, 4) == 1 && SHA1_Final(u, &c) == 1;
    c = outer;
    ok = ok && SHA1_Update(&c, u, SHA_DIGEST_LENGTH) == 1 && SHA1_Final(u, &c) == 1;
    std::memcpy(block, u, SHA_DIGEST_LENGTH);
    *sum = words_of_digest(u);
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(&c, sizeof c);
    return ok;
}

constexpr std::size_t kMaxBlocks = 4;

// The later rounds of every chain, side by side, so that the processor
// overlaps one block function with the next. Only the state words change:
// the block function reads nothing else of the context, and the running
// sums are kept as words too (the digest is those words in big-endian
// order, so XOR commutes).
void later_rounds(const SHA_CTX& inner, const SHA_CTX& outer, int iterations, std::size_t blocks,
                  unsigned char block[][SHA_CBLOCK], Words* sum) {
    const Words inner_words = words_of(inner), outer_words = words_of(outer);
    SHA_CTX c[kMaxBlocks];
    for (std::size_t k = 0; k < blocks; ++k) c[k] = inner;
    for (int round = 1; round < iterations; ++round) {
        for (std::size_t k = 0; k < blocks; ++k) {
            set_words(c[k], inner_words);
            SHA1_Transform(&c[k], block[k]);
        }
        for (std::size_t k = 0; k < blocks; ++k) {
            put_digest(words_of(c[k]), block[k]);
            set_words(c[k], outer_words);
            SHA1_Transform(&c[k], block[k]);
        }
        for (std::size_t k = 0; k < blocks; ++k) {
            const Words w = words_of(c[k]);
            put_digest(w, block[k]);
            for (int i = 0; i < 5; ++i) sum[k].h[i] ^= w.h[i];
        }
    }
    OPENSSL_cleanse(c, sizeof c);
}

}  // namespace

// PBKDF2-HMAC-SHA1. Every iteration hashes one 20-byte value, which fits a
// single padded block, so with the inner and outer key blocks hashed once
// up front an iteration is exactly two runs of the block function. The
// generic implementation sets up the HMAC anew each time and is about three
// times slower, which shows on archives of many small encrypted files.
bool pbkdf2_sha1(const std::string& password, const unsigned char* salt, std::size_t salt_length, int iterations,
                 unsigned char* out, std::size_t length) {
    // The output blocks are independent chains.
    const std::size_t blocks = (length + SHA_DIGEST_LENGTH - 1) / SHA_DIGEST_LENGTH;
    if (blocks > kMaxBlocks || iterations < 1) return false;
    SHA_CTX inner, outer;
    hmac_contexts(password, &inner, &outer);

    unsigned char block[kMaxBlocks][SHA_CBLOCK] = {};
    Words sum[kMaxBlocks];
    bool ok = true;
    for (std::size_t k = 0; k < blocks; ++k)
        ok = first_round(inner, outer, salt, salt_length, static_cast<std::uint32_t>(k + 1), block[k], &sum[k]) && ok;
    later_rounds(inner, outer, iterations, blocks, block, sum);

    unsigned char u[SHA_DIGEST_LENGTH];
    for (std::size_t k = 0, done = 0; k < blocks; ++k) {
        put_digest(sum[k], u);
        const std::size_t n = std::min<std::size_t>(SHA_DIGEST_LENGTH, length - done);
        std::memcpy(out + done, u, n);
        done += n;
    }
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(sum, sizeof sum);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    return ok;
}

Aes::Aes() = default;

Aes::~Aes() {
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

bool derive_keys(Aes& aes, const std::string& password, int strength) {
    if (strength < 1 || strength > 3) return false;
    const std::size_t key_length = 8 * static_cast<std::size_t>(strength + 1);
    unsigned char derived[kDerived];
    if (!pbkdf2_sha1(password, aes.salt, key_length / 2, kIterations, derived, 2 * key_length + 2)) return false;

    const EVP_CIPHER* ecb = strength == 1 ? EVP_aes_128_ecb() : strength == 2 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    bool ok = false;
    aes.cipher.reset(EVP_CIPHER_CTX_new());
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (hmac) aes.mac = EVP_MAC_CTX_new(hmac);
    EVP_MAC_free(hmac);
    if (aes.cipher && aes.mac && EVP_EncryptInit_ex(aes.cipher.get(), ecb, nullptr, derived, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(aes.cipher.get(), 0) == 1) {
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end(),
        };
        ok = EVP_MAC_init(aes.mac, derived + key_length, key_length, params) == 1;
    }
    aes.verifier[0] = derived[2 * key_length];
    aes.verifier[1] = derived[2 * key_length + 1];
    OPENSSL_cleanse(derived, sizeof derived);
    return ok;
}

namespace {

// XORs the data with the counter-mode keystream.
bool apply_stream(Aes& aes, unsigned char* data, std::size_t length) {
    unsigned char* p = data;
    std::size_t left = length;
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
        if (EVP_EncryptUpdate(aes.cipher.get(), stream, &produced, counters, static_cast<int>(blocks * 16)) != 1 ||
            produced != static_cast<int>(blocks * 16))
            return false;
        const std::size_t n = std::min(left, blocks * 16);
        for (std::size_t i = 0; i < n; ++i) p[i] ^= stream[i];
        // The last block may be used only in part; the rest serves the next call.
        std::memcpy(aes.block, stream + (blocks - 1) * 16, 16);
        aes.used = n - (blocks - 1) * 16;
        p += n;
        left -= n;
    }
    OPENSSL_cleanse(stream, sizeof stream);
    return true;
}

}  // namespace

bool encrypt(Aes& aes, unsigned char* data, std::size_t length) {
    return apply_stream(aes, data, length) && EVP_MAC_update(aes.mac, data, length) == 1;
}

bool decrypt(Aes& aes, unsigned char* data, std::size_t length) {
    return EVP_MAC_update(aes.mac, data, length) == 1 && apply_stream(aes, data, length);
}

bool auth_code(Aes& aes, unsigned char out[10]) {
    unsigned char full[EVP_MAX_MD_SIZE];
    std::size_t n = 0;
    if (EVP_MAC_final(aes.mac, full, &n, sizeof full) != 1 || n < 10) return false;
    std::memcpy(out, full, 10);
    return true;
}

}  // namespace packer::zip
