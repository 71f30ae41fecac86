// Engine-internal: the 7z AES coder (AES-256-CBC, key from SHA-256 over
// salt, password and a counter): its properties, key derivation and
// decryption at any 16-byte boundary.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace packer::sevenz {

constexpr std::uint64_t kMethodId = 0x06F10701;

struct Props {
    unsigned cycles = 0;  // key derivation runs 2^cycles rounds (63: none)
    std::string salt;     // up to 16 bytes
    std::array<unsigned char, 16> iv{};
};

// Parses the coder's property bytes; false when they do not fit the layout
// or ask for more key derivation rounds than 7-Zip itself accepts.
bool parse_props(const std::string& bytes, Props* out);

using Key = std::array<unsigned char, 32>;

// The keys of one archive, derived once per salt and round count.
class Keys {
public:
    explicit Keys(std::string password_utf8) : password_(std::move(password_utf8)) {}
    bool has_password() const { return !password_.empty(); }
    // False when the derivation fails (the password is not valid UTF-8, or
    // the library's hash refuses) or when the archive asks for more distinct
    // keys than any real one has (each takes up to seconds to derive).
    bool get(const Props& props, Key* key);
    bool too_many() const { return cache_.size() >= kMaxKeys; }

    static constexpr std::size_t kMaxKeys = 16;

private:
    std::string password_;
    struct Entry {
        unsigned cycles;
        std::string salt;
        Key key;
    };
    std::vector<Entry> cache_;
};

// Decrypts `n` bytes (a multiple of 16) from `in` into `out`; `iv` is the
// coder's IV for the first block of a stream, else the ciphertext block just
// before. False when the library fails.
bool decrypt(const Key& key, const unsigned char* iv, const unsigned char* in, unsigned char* out, std::size_t n);

}  // namespace packer::sevenz
