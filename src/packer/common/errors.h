// The translation keys of the engine's errors: what Result::error holds and
// what the program's texts translate. Written once here so that a key is
// never mistyped; the texts themselves live with the translations.
#pragma once

namespace packer::err {

inline constexpr const char* kOpen = "err.open";                      // cannot be opened or read at all
inline constexpr const char* kRead = "err.read";                      // an input could not be read
inline constexpr const char* kWrite = "err.write";                    // the output could not be written
inline constexpr const char* kDamaged = "err.damaged";                // the archive is damaged
inline constexpr const char* kFormat = "err.format";                  // the format could not be set up
inline constexpr const char* kMethod = "err.method";                  // a compression method we cannot read
inline constexpr const char* kUnsupported = "err.unsupported";        // not an archive we read
inline constexpr const char* kNothing = "err.nothing";                // nothing to pack or extract
inline constexpr const char* kSkipped = "err.skipped";                // entries were left out
inline constexpr const char* kPassword = "err.password";              // a password is needed
inline constexpr const char* kPasswordWrong = "err.password_wrong";   // the password does not fit
inline constexpr const char* kPasswordFormat = "err.password_format"; // the format has no password
inline constexpr const char* kSevenZEncrypted = "err.7z_encrypted";   // 7z encryption we cannot read
inline constexpr const char* kTitle = "err.title";                    // heading of an error message

}  // namespace packer::err
