/*
 * Seals text with libsodium's XChaCha20-Poly1305 and opens it again. The key is hashed from two
 * fixed constants inside each call and wiped when the call ends. encrypt and decrypt both call
 * ready() first and share one header layout: magic, version byte, nonce, tag, then the ciphertext.
 * decrypt tells empty input apart from a broken or foreign seal, while looks_sealed checks only
 * size and magic.
 */
#include "store/savecrypt.h"

#include <sodium.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace savecrypt {

namespace {

constexpr char kMagic[4] = {'H', 'O', 'K', 'I'};
constexpr unsigned char kVersion = 1;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
// 4 magic bytes + 1 version byte + 24 nonce bytes + 16 tag bytes = 45, and the ciphertext starts
// at this offset.
constexpr std::size_t kHeaderBytes = 4 + 1 + kNonceBytes + kTagBytes;
static_assert(kNonceBytes == 24 && kTagBytes == 16 && kKeyBytes == 32 && kHeaderBytes == 45);

// Fixed material the key is hashed from. Changing either constant makes every
// existing settings file unreadable (it is then set aside as tampered).
constexpr unsigned char kSeed[32] = {
    0x3a, 0x91, 0x5e, 0xc2, 0x07, 0xd8, 0x64, 0xb1, 0xf3, 0x2c, 0x88, 0x4f, 0x1d, 0xa6, 0x70, 0xe9,
    0x52, 0x0b, 0xcd, 0x36, 0x9f, 0x81, 0x2e, 0x47, 0xba, 0x15, 0xd3, 0x6c, 0xf0, 0x98, 0x23, 0x5a};
constexpr char kTag[16] = {'h', 'o', 'k', 'i', '-', 's', 'e', 't', 't', 'i', 'n', 'g', 's', '-', 'v', '1'};

bool ready() {
    // The first result is cached, so a failed start stays failed: every later encrypt returns ""
    // and decrypt returns 2.
    static const bool ok = sodium_init() >= 0;  // thread-safe, runs once
    return ok;
}

// Wipes the key when it goes out of scope, whatever way the caller leaves.
struct Key {
    unsigned char bytes[kKeyBytes];
    Key() {
        // The hash input is the 32-byte seed followed by the 16-byte tag, 48 bytes in all, and the
        // 32-byte digest becomes the key, so the same constants always give the same key.
        unsigned char block[sizeof kSeed + sizeof kTag];
        std::memcpy(block, kSeed, sizeof kSeed);
        std::memcpy(block + sizeof kSeed, kTag, sizeof kTag);
        crypto_generichash(bytes, sizeof bytes, block, sizeof block, nullptr, 0);
        sodium_memzero(block, sizeof block);
    }
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
    // With copying deleted, the key bytes live only in this object, which the destructor wipes.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
};

// A buffer that is wiped before its memory is given back.
struct WipedBuffer {
    std::vector<unsigned char> data;
    explicit WipedBuffer(std::size_t n) : data(n) {}
    ~WipedBuffer() {
        if (!data.empty()) sodium_memzero(data.data(), data.size());
    }
};

// Operating-system randomness, mixed with the monotonic clock so that two
// nonces differ even if the random source were ever to repeat itself.
void make_nonce(unsigned char* nonce) {
    randombytes_buf(nonce, kNonceBytes);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    const auto clock = static_cast<std::uint64_t>(ns);
    // Byte i of the nonce is XORed with byte i of the clock, counted from its least significant
    // end, so only the first 8 of the 24 bytes are changed.
    for (int i = 0; i < 8; ++i) nonce[i] ^= static_cast<unsigned char>(clock >> (8 * i));
}

}  // namespace

std::string encrypt(const std::string& plain) {
    if (!ready()) return std::string();
    unsigned char nonce[kNonceBytes];
    unsigned char mac[kTagBytes];
    make_nonce(nonce);

    // The string is sized for header plus ciphertext up front, so the ciphertext is written
    // straight into it at offset 45 and the header is filled in afterwards.
    std::string out(kHeaderBytes + plain.size(), '\0');
    auto* cipher = reinterpret_cast<unsigned char*>(out.data()) + kHeaderBytes;
    {
        // The enclosing scope ends right after the library call, so the key is wiped before the
        // header is assembled.
        Key key;
        crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
            cipher, mac, nullptr, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
            nullptr, 0, nullptr, nonce, key.bytes);
    }
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    out[4] = static_cast<char>(kVersion);
    std::memcpy(out.data() + 5, nonce, kNonceBytes);
    std::memcpy(out.data() + 5 + kNonceBytes, mac, kTagBytes);
    return out;
}

int decrypt(const std::string& sealed, std::string* out) {
    if (out) out->clear();
    // Empty input is tested before the header checks, so it returns 1 rather than 2.
    if (sealed.empty()) return 1;
    if (sealed.size() < kHeaderBytes || std::memcmp(sealed.data(), kMagic, sizeof kMagic) != 0 ||
        static_cast<unsigned char>(sealed[4]) != kVersion)
        return 2;
    if (!ready()) return 2;

    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
    const std::size_t n = sealed.size() - kHeaderBytes;
    // The text is opened into a wiped buffer, not into *out, so nothing reaches the caller unless
    // the tag matches; a header-only input gives n = 0 and, with a valid tag, an empty text.
    WipedBuffer plain(n);
    int rc;
    {
        Key key;
        rc = crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
            plain.data.data(), nullptr, bytes + kHeaderBytes, n, bytes + 5 + kNonceBytes, nullptr, 0,
            bytes + 5, key.bytes);
    }
    // A tag mismatch returns before *out is touched, so *out stays cleared.
    if (rc != 0) return 2;
    if (out) out->assign(reinterpret_cast<const char*>(plain.data.data()), n);
    return 0;
}

bool looks_sealed(const std::string& bytes) {
    // The version byte and tag are not checked here, so true does not mean decrypt will succeed.
    return bytes.size() >= kHeaderBytes && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

}  // namespace savecrypt
