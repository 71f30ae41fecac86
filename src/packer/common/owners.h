// The engine's floor: what every other folder of src/packer may build on.
// common/ holds the records shared by the engine and its callers (types.h:
// Format, Progress, Result), the error keys (errors.h), the ordered worker
// pool, the system facts that size thread counts, the digest helpers, the
// raw deflate piece shared by ZIP and gzip, and the owners of C library
// handles (this file, handles.h for file descriptors, lzma_handle.h for
// liblzma streams). It includes nothing from the rest of the program and
// nothing from src/packer outside common/.
//
// This file: one owner per libarchive and OpenSSL handle, so that every
// place that opens one frees it the same way.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

namespace packer::common {

struct ArchiveReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct ArchiveWriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct ArchiveEntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
struct MdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// A library read handle (archive or disk reader) and a write handle (archive
// or disk writer); an entry; an OpenSSL digest and cipher context.
using ArchiveRead = std::unique_ptr<archive, ArchiveReadFree>;
using ArchiveWrite = std::unique_ptr<archive, ArchiveWriteFree>;
using ArchiveEntry = std::unique_ptr<archive_entry, ArchiveEntryFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

}  // namespace packer::common

namespace packer {

// The library's current error text, or "?".
inline std::string err_text(archive* a) {
    const char* s = a ? archive_error_string(a) : nullptr;
    std::string text = s ? s : "";
    // Some of the library's messages end in a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text.empty() ? "?" : text;
}

}  // namespace packer
