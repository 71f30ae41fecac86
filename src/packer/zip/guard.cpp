#include "packer/zip/guard.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>

#include "packer/common/errors.h"
#include "packer/io/volumes.h"
#include "packer/zip/charset.h"
#include "packer/zip/decrypt.h"

namespace packer::zip {

namespace {

// The library refuses longer link targets as well.
constexpr std::size_t kLinkLimit = 64 * 1024;

int damaged(std::string* key, std::string* detail, const std::string& text) {
    *key = err::kDamaged;
    *detail = text;
    return ARCHIVE_FATAL;
}

// Resource forks of macOS; the library folds them into their files.
bool is_fork(const std::string& name) { return name.rfind("__MACOSX/", 0) == 0; }

// A name as the library reports it: backslashes of MS-DOS names turned into
// slashes, no trailing slash.
std::string normal(std::string name) {
    if (name.find('/') == std::string::npos) std::replace(name.begin(), name.end(), '\\', '/');
    while (!name.empty() && name.back() == '/') name.pop_back();
    return name;
}

// The library reports the stored name, or the UTF-8 name of a Unicode Path
// field.
bool same_name(const DirEntry& c, archive_entry* entry) {
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = archive_entry_pathname(entry);
    for (const std::string* name : {&c.name, &c.unicode_name}) {
        if (name->empty() && !c.name.empty()) continue;
        const std::string want = normal(*name);
        if ((utf8 && normal(utf8) == want) || (raw && normal(raw) == want)) return true;
    }
    return false;
}

// The file types of Unix modes; other values of the type bits are damage.
bool known_type(std::uint32_t type) {
    switch (type) {
        case 0:
        case AE_IFREG:
        case AE_IFDIR:
        case AE_IFLNK:
        case AE_IFIFO:
        case AE_IFCHR:
        case AE_IFBLK:
        case AE_IFSOCK: return true;
        default: return false;
    }
}

// Bytes of encryption around stored data: salt, verifier and code for AES,
// the 12-byte header for ZipCrypto.
std::uint64_t overhead(const DirEntry& c) {
    if (!c.encrypted()) return 0;
    if (c.method == kMethodAes) return c.aes.strength >= 1 && c.aes.strength <= 3 ? 4u * (c.aes.strength + 1) + 12 : 0;
    return 12;
}

bool same_aes(const AesExtra& a, const AesExtra& b) {
    return a.present == b.present &&
           (!a.present || (a.version == b.version && a.strength == b.strength && a.method == b.method));
}

}  // namespace

Guard::Guard(const VolumeSet& volumes, std::string password, std::string charset)
    : volumes_(volumes), password_(std::move(password)), charset_(std::move(charset)) {}

void Guard::load() {
    loaded_ = true;
    {
        std::string error;
        if (!read_directory(volumes_, &dir_, &error)) {
            // A directory encrypted with PKWARE's strong encryption cannot
            // be parsed; its first local header says so.
            DirEntry first;
            LocalHeader local;
            std::string ignored;
            if (read_local(volumes_, first, &local, &ignored) &&
                (local.flags & (kFlagStrong | kFlagMaskedDirectory)) != 0) {
                broken_key_ = err::kMethod;
                DirEntry strong;
                strong.flags = kFlagStrong;
                broken_detail_ = unreadable_method(strong);
            } else {
                broken_key_ = err::kDamaged;
                broken_detail_ = error;
            }
        }
        order_.resize(dir_.entries.size());
        for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            return dir_.entries[a].local_offset < dir_.entries[b].local_offset;
        });
    }
    // One code page for the whole archive, judged from all names that need one.
    if (charset_.empty()) {
        std::vector<std::string> names;
        for (const DirEntry& c : dir_.entries)
            if (!(c.flags & kFlagUtf8) && c.unicode_name.empty()) names.push_back(c.name);
        charset_ = guess_charset(names, user_locale());
    }
    // Every name in UTF-8, converted once: the flagged ones as they are, a
    // valid Unicode path field where there is one, else from the code page.
    std::vector<std::string> raw;
    raw.reserve(dir_.entries.size());
    for (const DirEntry& c : dir_.entries) raw.push_back(c.name);
    utf8_names_ = charset_ == "UTF-8" ? raw : names_to_utf8(raw, charset_);
    for (std::size_t i = 0; i < dir_.entries.size(); ++i) {
        const DirEntry& c = dir_.entries[i];
        if (c.flags & kFlagUtf8)
            utf8_names_[i] = c.name;
        else if (!c.unicode_name.empty())
            utf8_names_[i] = c.unicode_name;
    }
}

const std::string& Guard::utf8_name(const DirEntry& c) const {
    return utf8_names_[static_cast<std::size_t>(&c - dir_.entries.data())];
}

// Names the entry as utf8_name does. Backslashes of MS-DOS names become
// slashes only now: in Shift-JIS the second byte of a character can be one.
void Guard::rename(archive_entry* entry, const DirEntry& c) const {
    if (c.flags & kFlagUtf8) return;
    std::string name = utf8_name(c);
    if (c.unicode_name.empty() && charset_ == "UTF-8") return;
    if ((c.made_by >> 8) == 0 && name.find('/') == std::string::npos)
        std::replace(name.begin(), name.end(), '\\', '/');
    if (archive_entry_filetype(entry) == AE_IFDIR && !name.empty() && name.back() != '/') name += '/';
    if (!archive_entry_update_pathname_utf8(entry, name.c_str())) archive_entry_copy_pathname(entry, name.c_str());
}

int Guard::after_header(int rc, archive_entry* entry, std::string* key, std::string* detail) {
    own_ = false;
    aes_ = false;
    data_key_.clear();
    data_detail_.clear();
    if (!loaded_) load();
    if (!broken_key_.empty()) {
        *key = broken_key_;
        *detail = broken_detail_;
        return ARCHIVE_FATAL;
    }
    if (rc == ARCHIVE_EOF) {
        for (; next_ < order_.size(); ++next_) {
            const DirEntry& c = dir_.entries[order_[next_]];
            if (!is_fork(c.name)) return damaged(key, detail, utf8_name(c) + ": im Verzeichnis, aber nicht gelesen");
        }
        return ARCHIVE_EOF;
    }
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN && rc != ARCHIVE_FAILED) return ARCHIVE_FATAL;

    for (; next_ < order_.size(); ++next_) {
        const DirEntry& c = dir_.entries[order_[next_]];
        if (same_name(c, entry)) break;
        if (!is_fork(c.name)) return damaged(key, detail, utf8_name(c) + ": im Verzeichnis, aber nicht gelesen");
    }
    if (next_ == order_.size()) {
        const char* name = archive_entry_pathname(entry);
        return damaged(key, detail, std::string(name ? name : "?") + ": nicht im Verzeichnis");
    }
    const std::size_t index = order_[next_++];
    const int result = check_entry(entry, index, rc, key, detail);
    if (result == ARCHIVE_OK) rename(entry, dir_.entries[index]);
    return result;
}

int Guard::check_entry(archive_entry* entry, std::size_t index, int rc, std::string* key, std::string* detail) {
    const DirEntry& c = dir_.entries[index];
    aes_ = c.method == kMethodAes && c.aes.present;
    LocalHeader l;
    std::string error;
    if (!read_local(volumes_, c, &l, &error)) return damaged(key, detail, error);
    if (l.name != c.name) return damaged(key, detail, utf8_name(c) + ": Name im lokalen Kopf weicht ab");
    constexpr std::uint16_t kSameFlags = kFlagEncrypted | kFlagDescriptor | kFlagStrong;
    if (l.method != c.method || ((l.flags ^ c.flags) & kSameFlags) != 0 || !same_aes(l.aes, c.aes))
        return damaged(key, detail, utf8_name(c) + ": Methode im lokalen Kopf weicht ab");
    const std::string unreadable = unreadable_method(c);
    if (!unreadable.empty()) {
        *key = err::kMethod;
        *detail = utf8_name(c) + ": " + unreadable;
        return ARCHIVE_FATAL;
    }
    // Sizes and CRC in the local header agree with the directory, unless
    // they follow the data: then writers leave zeros or whatever they had.
    if (!(l.flags & kFlagDescriptor) && (l.crc != c.crc || l.compressed != c.compressed || l.uncompressed != c.uncompressed))
        return damaged(key, detail, utf8_name(c) + ": Groessen im lokalen Kopf weichen ab");
    if (c.data_method() == kMethodStored && c.compressed != c.uncompressed + overhead(c))
        return damaged(key, detail, utf8_name(c) + ": Groessen passen nicht zueinander");
    // The library takes the mode only from entries made on Unix. A Unix
    // mode beside another origin is a damaged origin byte, which would turn
    // a link into a file.
    const int system = c.made_by >> 8;
    if (system != 3 && ((c.external >> 16) & AE_IFMT) != 0)
        return damaged(key, detail, utf8_name(c) + ": Herkunftssystem passt nicht zu den Attributen");
    if (l.data_offset > dir_.offset || c.compressed > dir_.offset - l.data_offset)
        return damaged(key, detail, utf8_name(c) + ": Daten reichen ins Verzeichnis");
    const mode_t type = archive_entry_filetype(entry);
    if ((type == AE_IFLNK) != c.is_symlink() || (type == AE_IFDIR) != c.is_dir())
        return damaged(key, detail, utf8_name(c) + ": Art des Eintrags weicht ab");
    if (!known_type(c.unix_type())) return damaged(key, detail, utf8_name(c) + ": unbekannte Dateiart");
    // Folders, devices, pipes and sockets carry no data: data says the type
    // was damaged.
    if (type != AE_IFREG && type != AE_IFLNK && c.uncompressed != 0)
        return damaged(key, detail, utf8_name(c) + ": Eintrag dieser Art hat keine Daten");

    if (type != AE_IFLNK) return rc == ARCHIVE_OK ? ARCHIVE_OK : ARCHIVE_FATAL;

    // The library leaves a ZipCrypto target encrypted, refuses AES targets
    // and never checks a target's CRC: the target is ours to read.
    SmallData target = read_small(volumes_, c, l, password_, kLinkLimit);
    if (target.error.empty() && target.data.find('\0') != std::string::npos) {
        target.error = err::kDamaged;
        target.detail = utf8_name(c) + ": Link-Ziel enthaelt ein Nullbyte";
    }
    if (target.error == err::kMethod) {
        *key = target.error;
        *detail = target.detail;
        return ARCHIVE_FATAL;
    }
    own_ = true;
    if (!target.error.empty()) {
        // Listing needs no target; reading the entry's data reports the
        // problem, and until then the link points nowhere harmful.
        data_key_ = target.error;
        data_detail_ = target.detail;
    }
    const char* link = data_key_.empty() ? target.data.c_str() : ".";
    // A target without the UTF-8 flag is in the same code page as the names.
    std::string converted;
    if (!(c.flags & kFlagUtf8) && data_key_.empty() && charset_ != "UTF-8" && to_utf8(link, charset_, &converted))
        link = converted.c_str();
    if (!((c.flags & kFlagUtf8) || !converted.empty()) || !archive_entry_update_symlink_utf8(entry, link))
        archive_entry_copy_symlink(entry, link);
    archive_entry_set_size(entry, 0);
    return ARCHIVE_OK;
}

}  // namespace packer::zip
