// Watches the library while it reads a ZIP archive: every entry it reports
// is matched with the central directory and its local header, methods the
// library cannot read are named, symbolic-link targets are read, decrypted
// and checked here, and at the end every listed entry must have been seen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "packer/zip/directory.h"

struct archive_entry;

namespace packer {
class VolumeSet;
}

namespace packer::zip {

class Guard {
public:
    // `charset`: the code page of names without the UTF-8 flag; empty to
    // decide it from the names themselves.
    Guard(const VolumeSet& volumes, std::string password, std::string charset);

    // Takes the library's result of reading a header (any ARCHIVE_* value)
    // and returns ARCHIVE_OK, ARCHIVE_EOF or ARCHIVE_FATAL; on ARCHIVE_FATAL
    // `key` and `detail` say why when it was our finding (else they stay
    // empty and the library's message holds).
    int after_header(int rc, archive_entry* entry, std::string* key, std::string* detail);

    // The current entry's data came from us: the library has nothing to
    // deliver for it.
    bool own_entry() const { return own_; }
    // A problem with the current entry's data found while reading its
    // header, to be reported when the data is asked for.
    const std::string& data_key() const { return data_key_; }
    const std::string& data_detail() const { return data_detail_; }
    // The current entry is WinZip-AES encrypted: its password check has two
    // bytes, so a failure past it is damage rather than a wrong password.
    bool aes_entry() const { return aes_; }
    // The code page taken for names without the UTF-8 flag (after the first
    // header): "UTF-8", "CP437", "CP866" …
    const std::string& charset() const { return charset_; }

private:
    int check_entry(archive_entry* entry, std::size_t index, int rc, std::string* key, std::string* detail);
    void load();
    // The entry's name in UTF-8: as stored, from its Unicode Path field, or
    // converted from the archive's code page.
    const std::string& utf8_name(const DirEntry& c) const;
    void rename(archive_entry* entry, const DirEntry& c) const;

    const VolumeSet& volumes_;
    std::string password_;
    std::string charset_;
    bool loaded_ = false;
    Directory dir_;
    std::vector<std::string> utf8_names_;  // the entries' names in UTF-8, by index
    std::vector<std::size_t> order_;  // directory indexes by local header offset
    std::size_t next_ = 0;           // position in order_
    std::string broken_key_;  // the directory itself is unusable
    std::string broken_detail_;
    bool own_ = false;
    bool aes_ = false;
    std::string data_key_;
    std::string data_detail_;
};

}  // namespace packer::zip
