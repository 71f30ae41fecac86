/*
 * Reads the 7z AES coder: parse_props splits the coder's property bytes into round count, salt and
 * IV, Keys::get derives or reuses the 256-bit key for that salt and count, and decrypt runs
 * AES-256-CBC without padding over whole blocks. Derivation converts the password to UTF-16LE,
 * then hashes 2^cycles copies of salt, password and an 8-byte counter with SHA-256, or for cycles
 * 63 just copies salt and password into the key. Keys caches each derived key so that entries
 * sharing parameters pay the derivation cost once.
 */
#include "packer/sevenz/aes_read.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

#include "packer/common/owners.h"

namespace packer::sevenz {

namespace {

constexpr unsigned kMaxCycles = 24;  // more than 7-Zip accepts is hostile
constexpr unsigned kNoHash = 0x3F;   // key = salt and password, zero-padded

using common::CipherFree;
using common::MdFree;

// UTF-8 to UTF-16LE; false on invalid input.
bool utf16le(const std::string& s, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0;
        std::size_t len = 0;
        // The lead byte fixes the sequence length and its payload bits; bytes 0x80–0xBF and 0xF8
        // and above cannot start a sequence.
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, values past U+10FFFF and surrogates; for "é" (C3 A9) cp is (0x03
        // << 6) | 0x29 = 0xE9, at least 0x80, so it is kept and written as E9 00.
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        auto unit = [out](std::uint32_t u) {
            out->push_back(static_cast<char>(u & 0xFF));
            out->push_back(static_cast<char>(u >> 8));
        };
        // Code points above the BMP become a surrogate pair: U+1F600 gives 0xF600 after the
        // subtraction, then D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += len;
    }
    return true;
}

bool derive(const std::string& password, const Props& props, Key* key) {
    std::string pw;
    if (!utf16le(password, &pw)) return false;
    // The key is salt then password bytes, cut to 32 and zero-filled; a 4-byte salt and password
    // "ab" fill 8 bytes and leave 24 zeros.
    if (props.cycles == kNoHash) {
        key->fill(0);
        const std::string all = props.salt + pw;
        std::memcpy(key->data(), all.data(), std::min(all.size(), key->size()));
        return true;
    }
    // Many rounds go to the hash in one call: the rounds differ only in
    // their 8-byte counter.
    const std::size_t round = props.salt.size() + pw.size() + 8;
    // parse_props limits cycles to 24, so at most 16,777,216 rounds.
    const std::uint64_t rounds = 1ull << props.cycles;
    constexpr std::uint64_t kBatch = 4096;
    // One batch holds up to 4096 round records; with a 16-byte salt and a 10-character password a
    // record is 16 + 20 + 8 = 44 bytes, so the buffer is 180,224 bytes.
    std::vector<unsigned char> buf(static_cast<std::size_t>(std::min(rounds, kBatch)) * round);
    std::unique_ptr<EVP_MD_CTX, MdFree> md(EVP_MD_CTX_new());
    if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) return false;
    for (std::uint64_t done = 0; done < rounds;) {
        const std::uint64_t now = std::min(rounds - done, kBatch);
        for (std::uint64_t r = 0; r < now; ++r) {
            unsigned char* p = buf.data() + r * round;
            std::memcpy(p, props.salt.data(), props.salt.size());
            std::memcpy(p + props.salt.size(), pw.data(), pw.size());
            std::uint64_t counter = done + r;
            // The counter is written little-endian into the record's last 8 bytes.
            for (int b = 0; b < 8; ++b) p[round - 8 + b] = static_cast<unsigned char>(counter >> (8 * b));
        }
        if (EVP_DigestUpdate(md.get(), buf.data(), static_cast<std::size_t>(now) * round) != 1) return false;
        done += now;
    }
    unsigned int len = 0;
    return EVP_DigestFinal_ex(md.get(), key->data(), &len) == 1 && len == key->size();
}

}  // namespace

bool parse_props(const std::string& bytes, Props* out) {
    if (bytes.empty()) return false;
    const unsigned char first = static_cast<unsigned char>(bytes[0]);
    // The low 6 bits are the round count; bit 7 and bit 6 each add one to the salt and IV sizes
    // held in the second byte's nibbles.
    out->cycles = first & 0x3F;
    if (out->cycles > kMaxCycles && out->cycles != kNoHash) return false;
    out->salt.clear();
    out->iv.fill(0);
    // With neither bit set there is no salt and the IV stays all zero, so only a single byte fits
    // the layout.
    if ((first & 0xC0) == 0) return bytes.size() == 1;
    if (bytes.size() < 2) return false;
    const unsigned char second = static_cast<unsigned char>(bytes[1]);
    // For example, first 0xD3 and second 0x70 give cycles 19, salt 1 + 7 = 8 and IV 1 + 0 = 1, so
    // exactly 11 bytes are expected.
    const std::size_t salt = ((first >> 7) & 1) + (second >> 4);
    const std::size_t iv = ((first >> 6) & 1) + (second & 0x0F);
    if (bytes.size() != 2 + salt + iv || iv > 16) return false;
    out->salt = bytes.substr(2, salt);
    // A short IV keeps zeros in its remaining bytes from the fill above.
    std::memcpy(out->iv.data(), bytes.data() + 2 + salt, iv);
    return true;
}

// A cache hit returns the stored key even when the cache is full.
bool Keys::get(const Props& props, Key* key) {
    for (const Entry& e : cache_)
        if (e.cycles == props.cycles && e.salt == props.salt) {
            *key = e.key;
            return true;
        }
    // The limit is checked before the costly derivation, and a failed derivation is not cached.
    if (too_many() || !derive(password_, props, key)) return false;
    cache_.push_back({props.cycles, props.salt, *key});
    return true;
}

bool decrypt(const Key& key, const unsigned char* iv, const unsigned char* in, unsigned char* out, std::size_t n) {
    // Anything but whole blocks is refused; no bytes decrypt trivially without the library.
    if (n % 16 != 0) return false;
    if (n == 0) return true;
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> c(EVP_CIPHER_CTX_new());
    if (!c || EVP_DecryptInit_ex(c.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv) != 1) return false;
    // Padding is off, so the update writes all n bytes and none is held back for a final call.
    EVP_CIPHER_CTX_set_padding(c.get(), 0);
    int got = 0;
    if (EVP_DecryptUpdate(c.get(), out, &got, in, static_cast<int>(n)) != 1) return false;
    return static_cast<std::size_t>(got) == n;
}

}  // namespace packer::sevenz
