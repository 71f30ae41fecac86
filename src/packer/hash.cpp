/*
 * Computes MD5 and SHA-256 over a list of files read back to back as one stream, and supplies the
 * packer::common helpers that set up and finalise a digest. hash_files reads each file in 1 MiB
 * blocks into a single shared buffer. It feeds SHA-256 from that buffer on a helper thread while
 * MD5 is fed on the calling thread, and joins the helper before the next read overwrites the
 * buffer. Progress is counted and cancel checked once per block. digest_hex finalises a context
 * through hex.
 */
#include "packer/hash.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "packer/common/digest.h"
#include "packer/common/handles.h"

namespace packer {

namespace {

constexpr std::size_t kBlock = 1024 * 1024;

// `n` raw digest bytes as lower-case hexadecimal.
std::string hex(const unsigned char* raw, std::size_t n) {
    // Each byte gives two characters, high nibble first: 0x3f becomes "3f".
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out += kHex[raw[i] >> 4];
        out += kHex[raw[i] & 15];
    }
    return out;
}

}  // namespace

bool hash_files(const std::vector<std::string>& files, std::string* md5, std::string* sha256,
                Progress* progress) {
    // digest_start yields a null context when allocation or setup fails, so the single check below
    // covers both cases.
    const packer::common::MdCtx m = packer::common::digest_start(EVP_md5());
    const packer::common::MdCtx s = packer::common::digest_start(EVP_sha256());
    if (!m || !s) return false;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
    bool fed = true;
    for (const auto& path : files) {
        packer::common::File f(std::fopen(path.c_str(), "rb"));
        // One unreadable file ends the whole hash, and the outputs stay untouched.
        if (!f) return false;
        for (;;) {
            const std::size_t n = std::fread(buffer.get(), 1, kBlock, f.get());
            if (n == 0) break;
            // SHA-256 on a second core beside MD5 on this one.
            bool sha_ok = true;
            auto feed_sha = [&] { sha_ok = EVP_DigestUpdate(s.get(), buffer.get(), n) == 1; };
            // When std::thread throws, the SHA-256 update runs here before MD5 instead; the
            // digests come out the same.
            std::thread helper;
            try {
                helper = std::thread(feed_sha);
            } catch (const std::system_error&) {
                feed_sha();
            }
            const bool md5_ok = EVP_DigestUpdate(m.get(), buffer.get(), n) == 1;
            // The join must come before sha_ok is read and before the next fread reuses the buffer
            // the helper is hashing.
            if (helper.joinable()) helper.join();
            // A failed update does not stop reading; it only makes the final result false.
            fed = fed && md5_ok && sha_ok;
            if (progress) {
                // Cancel is seen only after a whole block is hashed, and it returns before any
                // output is written.
                if (progress->cancel.load()) return false;
                progress->done.fetch_add(n);
            }
        }
    }
    std::string md5_hex, sha_hex;
    if (!fed || !packer::common::digest_hex(m.get(), md5_hex) || !packer::common::digest_hex(s.get(), sha_hex)) return false;
    if (md5) *md5 = std::move(md5_hex);
    if (sha256) *sha256 = std::move(sha_hex);
    return true;
}

}  // namespace packer

namespace packer::common {

MdCtx digest_start(const EVP_MD* md) {
    MdCtx d(EVP_MD_CTX_new());
    // A context whose initialisation fails is dropped, so callers see null rather than an unusable
    // context.
    if (d && EVP_DigestInit_ex(d.get(), md, nullptr) != 1) d.reset();
    return d;
}

bool digest_hex(EVP_MD_CTX* d, std::string& out) {
    unsigned char raw[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // len comes out as 16 for MD5 and 32 for SHA-256, which gives 32 and 64 hex characters.
    if (EVP_DigestFinal_ex(d, raw, &len) != 1) return false;
    out = hex(raw, len);
    return true;
}

}  // namespace packer::common
