/*
 * Reads one small entry's data and returns it only after it has been checked. read_small reads
 * exactly the compressed bytes from the local header's data offset. It then removes the encryption
 * layer: WinZip AES through the winzip_aes.h helpers, or ZipCrypto with its 12-byte header. Next
 * it keeps the body as stored or inflates it, and finally compares the size and CRC-32 with the
 * central directory entry. Every failure comes back as a SmallData whose `error` holds a
 * translation key and whose `detail` names the entry, so callers test `error` instead of catching
 * anything. ZipCrypto's three keys advance on each plain byte, so bytes must pass through it in
 * stream order.
 */
#include "packer/zip/decrypt.h"

#include <openssl/crypto.h>
#include <zlib.h>

#include <cstring>

#include "packer/common/errors.h"
#include "packer/io/volumes.h"
#include "packer/zip/winzip_aes.h"

namespace packer::zip {

namespace {

// Length of the authentication code that closes the data of every AES entry.
constexpr std::size_t kAuthCode = 10;
// Length of the encrypted header in front of ZipCrypto data.
constexpr std::size_t kCryptHeader = 12;

// Builds a failed result whose `data` stays empty.
SmallData fail(const std::string& key, const std::string& detail) {
    SmallData out;
    out.error = key;
    out.detail = detail;
    return out;
}

unsigned char* ubytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// Raw deflate of `in` into at most `limit` bytes; false on bad data, a
// stream that does not end where the input ends, or too much output.
bool inflate_all(const std::string& in, std::size_t limit, std::string* out) {
    z_stream z{};
    // Negative window bits select raw deflate with no zlib header, as ZIP stores it.
    if (inflateInit2(&z, -15) != Z_OK) return false;
    // One byte beyond `limit` lets a stream of exactly `limit` bytes finish inside the buffer,
    // while a longer one runs out of room and cannot reach Z_STREAM_END; with limit 4096 the
    // buffer holds 4097 bytes.
    out->assign(limit + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out->data());
    z.avail_out = static_cast<uInt>(out->size());
    // A single Z_FINISH call is enough because the whole input and the whole output buffer are
    // given at once.
    const int rc = inflate(&z, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && z.avail_in == 0 && z.total_out <= limit;
    // Trims to what was produced, on failure as well.
    out->resize(z.total_out);
    inflateEnd(&z);
    return ok;
}

}  // namespace

// Starts from the cipher's fixed key state and then feeds each password byte through update,
// exactly as plain text would be fed.
ZipCrypto::ZipCrypto(const std::string& password) : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
    for (const char c : password) update(static_cast<unsigned char>(c));
}

void ZipCrypto::update(unsigned char plain) {
    const z_crc_t* table = get_crc_table();
    // key 0 and key 2 each take one CRC-32 step with zlib's table; key 1 mixes in key 0's low
    // byte, and key 2 takes key 1's top byte.
    keys_[0] = (keys_[0] >> 8) ^ table[(keys_[0] ^ plain) & 0xff];
    keys_[1] = (keys_[1] + (keys_[0] & 0xff)) * 134775813u + 1;
    keys_[2] = (keys_[2] >> 8) ^ table[(keys_[2] ^ (keys_[1] >> 24)) & 0xff];
}

unsigned char ZipCrypto::stream_byte() const {
    // The keystream byte depends only on key 2's low 16 bits, with bit 1 forced on.
    const std::uint32_t t = (keys_[2] | 2) & 0xffff;
    return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
}

void ZipCrypto::decrypt(unsigned char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        data[i] ^= stream_byte();
        // Advances on the byte just decrypted, so the keys follow the plain text.
        update(data[i]);
    }
}

void ZipCrypto::encrypt(unsigned char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        // Keeps the plain byte before the XOR because the keys must advance on plain text here
        // too, so that decrypt can reproduce them.
        const unsigned char plain = data[i];
        data[i] ^= stream_byte();
        update(plain);
    }
}

SmallData read_small(const VolumeSet& volumes, const DirEntry& entry, const LocalHeader& local,
                     const std::string& password, std::size_t limit) {
    const std::string& name = entry.name;
    // Room for the encryption overhead beside the data itself.
    if (entry.compressed > limit + 64 || entry.uncompressed > limit)
        return fail(err::kDamaged, name + ": Eintrag zu gross");
    // The size check above keeps `compressed` within `limit + 64`, so the cast to size_t cannot
    // cut it.
    std::string raw;
    if (!read_exact(volumes, local.data_offset, static_cast<std::size_t>(entry.compressed), &raw))
        return fail(err::kDamaged, name + ": Daten abgeschnitten");

    // Behind a password check that passed by chance (one in 256 for
    // ZipCrypto, one in 65536 for AES) a wrong password looks like damage;
    // as for files, encrypted data that does not check out counts as a
    // wrong password.
    const std::string bad = entry.encrypted() ? err::kPasswordWrong : err::kDamaged;
    std::string body;
    // Stays true except for AE-2 entries.
    bool crc_checked = true;
    if (entry.encrypted()) {
        // An empty password fails before any key is derived.
        if (password.empty()) return fail(err::kPassword, name + ": verschluesselt");
        if (entry.method == kMethodAes) {
            const int strength = entry.aes.strength;
            if (!entry.aes.present || strength < 1 || strength > 3)
                return fail(err::kMethod, name + ": " + unreadable_method(entry));
            // AES data is laid out as salt, 2-byte verifier, encrypted body, 10-byte code; the
            // salt is 8, 12 or 16 bytes for strength 1, 2 or 3 (4 × (1+1) = 8).
            const std::size_t salt = 4 * static_cast<std::size_t>(strength + 1);
            // The shortest acceptable data is 8 + 2 + 10 = 20 bytes at strength 1, which leaves an
            // empty body.
            if (raw.size() < salt + 2 + kAuthCode) return fail(err::kDamaged, name + ": Daten abgeschnitten");
            packer::zip::Aes aes;
            std::memcpy(aes.salt, raw.data(), salt);
            if (!packer::zip::derive_keys(aes, password, strength))
                return fail(err::kDamaged, name + ": Schluessel nicht ableitbar");
            // A verifier mismatch is reported directly as a wrong password.
            if (std::memcmp(aes.verifier, raw.data() + salt, 2) != 0)
                return fail(err::kPasswordWrong, name + ": Passwort passt nicht");
            body = raw.substr(salt + 2, raw.size() - salt - 2 - kAuthCode);
            unsigned char code[kAuthCode];
            // The code is compared after decryption with CRYPTO_memcmp, which takes the same time
            // wherever the bytes differ.
            if (!packer::zip::decrypt(aes, ubytes(body), body.size()) || !packer::zip::auth_code(aes, code) ||
                CRYPTO_memcmp(code, raw.data() + raw.size() - kAuthCode, kAuthCode) != 0)
                return fail(bad, name + ": Pruefcode falsch");
            // AE-2 leaves the CRC out; the authentication code covers the data.
            crc_checked = entry.aes.version != 2;
        } else {
            if (raw.size() < kCryptHeader) return fail(err::kDamaged, name + ": Daten abgeschnitten");
            ZipCrypto crypt(password);
            // Header and body are decrypted in one pass because the body needs the key state left
            // behind by the 12 header bytes.
            crypt.decrypt(ubytes(raw), raw.size());
            // The last header byte repeats the CRC's high byte, or the
            // time's when the CRC followed the data.
            const unsigned char check = (entry.flags & kFlagDescriptor) ? static_cast<unsigned char>(entry.dos_time >> 8)
                                                                         : static_cast<unsigned char>(entry.crc >> 24);
            // Compares the header's last byte, index 11, with the check byte chosen above.
            if (static_cast<unsigned char>(raw[kCryptHeader - 1]) != check)
                return fail(err::kPasswordWrong, name + ": Passwort passt nicht");
            body = raw.substr(kCryptHeader);
        }
    } else {
        body = std::move(raw);
    }

    SmallData out;
    // The method tested here comes from data_method(), not from the `method` field, which holds
    // kMethodAes for AES entries.
    const std::uint16_t method = entry.data_method();
    if (method == kMethodStored) {
        out.data = std::move(body);
    } else if (method == kMethodDeflate) {
        // Output beyond `limit` fails here as well as bad data.
        if (!inflate_all(body, limit, &out.data)) return fail(bad, name + ": Daten nicht entpackbar");
    } else {
        return fail(err::kMethod, name + ": " + method_name(method));
    }
    // Applies to stored data too; through `bad`, a mismatch on an encrypted entry is reported as a
    // wrong password.
    if (out.data.size() != entry.uncompressed) return fail(bad, name + ": Groesse stimmt nicht");
    if (crc_checked) {
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data.data()), static_cast<uInt>(out.data.size()));
        if (crc != entry.crc) return fail(bad, name + ": CRC stimmt nicht");
    }
    return out;
}

}  // namespace packer::zip
