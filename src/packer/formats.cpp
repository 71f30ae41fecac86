// The format table and the naming rules for archives and unpack folders.
#include "packer/formats.h"

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <sys/stat.h>

#include "packer/common/errors.h"
#include "packer/read/reader.h"
#include "packer/io/sink.h"

namespace packer {

// row() indexes this table by the enum's numeric value, so position i must hold the Format whose
// value is i.
const FormatRow kFormats[kFormatCount] = {
    {Format::Zip, ".zip", "ZIP", "zip"},
    {Format::SevenZ, ".7z", "7Z", "7z"},
    {Format::TarGz, ".tar.gz", "TAR.GZ", "tar.gz"},
    {Format::TarXz, ".tar.xz", "TAR.XZ", "tar.xz"},
    {Format::TarZst, ".tar.zst", "TAR.ZST", "tar.zst"},
    {Format::TarBz2, ".tar.bz2", "TAR.BZ2", "tar.bz2"},
    {Format::TarLz4, ".tar.lz4", "TAR.LZ4", "tar.lz4"},
    {Format::Tar, ".tar", "TAR", "tar"},
};

namespace {

// Names recognised as archives, wider than the writable formats: short forms such as ".tgz" count
// too.
const char* const kArchiveExts[] = {
    ".zip", ".7z", ".tar", ".tar.gz", ".tgz", ".tar.xz", ".txz",
    ".tar.bz2", ".tbz", ".tbz2", ".tar.zst", ".tzst", ".tar.lz4",
};

const FormatRow& row(Format f) {
    const auto i = static_cast<std::int32_t>(f);
    // An out-of-range value falls back to the first row.
    return (i >= 0 && i < kFormatCount) ? kFormats[i] : kFormats[0];
}

// Only ASCII letters change, whatever the locale.
std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Existence without following links; errors count as free.
bool taken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool is_dir_nofollow(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_follow(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const char* extension(Format f) { return row(f).extension; }
const char* label(Format f) { return row(f).label; }
bool supports_password(Format f) { return f == Format::Zip; }

// Matches the short name or the label, ignoring case, so "TAR.GZ" and "tar.gz" both give TarGz;
// anything else gives Zip with ok false.
Format format_from_name(const std::string& name, bool* ok) {
    const std::string lowered = ascii_lower(name);
    for (const auto& r : kFormats) {
        if (lowered == r.name || lowered == ascii_lower(r.label)) {
            if (ok) *ok = true;
            return r.format;
        }
    }
    if (ok) *ok = false;
    return Format::Zip;
}

// Returns the length of the matching ending: "Fotos.TAR.GZ" gives 7, "notes.txt" gives 0.
std::size_t archive_ext_len(const std::string& name) {
    const std::string lowered = ascii_lower(name);
    for (const char* ext : kArchiveExts)
        if (lowered.ends_with(ext)) return std::char_traits<char>::length(ext);
    return 0;
}

// When split_parts recognises the path, the base name it reports is returned; otherwise the path
// is unchanged.
std::string strip_part(const std::string& path) {
    std::string base;
    if (split_parts(path, nullptr, &base)) return base;
    return path;
}

// A trailing slash is ignored: "a/b/" gives "b"; the root "/" gives "".
std::string name_of(const std::string& path) {
    std::filesystem::path p(path);
    if (!p.has_filename()) p = p.parent_path();
    if (p == p.root_path()) return "";
    return p.filename().string();
}

// "a/b/" gives "a"; a bare name gives "".
std::string parent_of(const std::string& path) {
    std::filesystem::path p(path);
    if (!p.has_filename()) p = p.parent_path();
    return p.parent_path().string();
}

// Tries "stem.ext", "stem (2).ext" up to "stem (9999).ext", skipping names that exist or have a
// ".part" sibling, or a ".001" sibling when `split` is set. Example: with "Fotos.zip" present the
// answer is "Fotos (2).zip".
std::string unique_path(const std::string& folder, const std::string& stem, const std::string& ext,
                        bool split) {
    for (int i = 1; i <= 9999; ++i) {
        std::string name = stem;
        if (i >= 2) name += " (" + std::to_string(i) + ")";
        name += ext;
        const std::string candidate = folder.empty() ? name : folder + "/" + name;
        if (taken(candidate) || taken(candidate + ".part") || (split && taken(candidate + ".001")))
            continue;
        return candidate;
    }
    // When all 9999 are taken, the plain name is returned without a check.
    return folder + "/" + stem + ext;
}

// One input is named after itself minus its last extension, unless it is a folder or the dot leads
// the name: "docs/report.pdf" gives "docs/report.zip", ".bashrc" stays. Several inputs are named
// after the first one's folder, or "Archiv" at the root.
std::string suggest_output(const std::vector<std::string>& inputs, Format f) {
    if (inputs.empty()) return "";
    const std::string folder = parent_of(inputs[0]);
    std::string stem;
    if (inputs.size() == 1) {
        stem = name_of(inputs[0]);
        const auto dot = stem.rfind('.');
        if (dot != std::string::npos && dot != 0 && !is_dir_nofollow(inputs[0]))
            stem = stem.substr(0, dot);
    } else {
        stem = name_of(folder);
        if (stem.empty()) stem = "Archiv";
    }
    return unique_path(folder, stem, extension(f), true);
}

// "dl/Fotos.tar.gz" gives "dl/Fotos"; a name that is only an extension, such as ".zip", gives
// "Archiv".
std::string suggest_unpack_dir(const std::string& archive) {
    const std::string base = strip_part(archive);
    const std::string name = name_of(base);
    std::string stem = name.substr(0, name.size() - archive_ext_len(name));
    if (stem.empty()) stem = "Archiv";
    return unique_path(parent_of(base), stem, "", true);
}

// "././a/b//" becomes "a/b".
std::string norm_entry(std::string name) {
    while (name.size() >= 2 && name[0] == '.' && name[1] == '/') name.erase(0, 2);
    while (!name.empty() && name.back() == '/') name.pop_back();
    return name;
}

// Cheap checks come first: the name's extension, then a regular file after following links; only
// then is the archive opened with an empty password.
bool is_archive(const std::string& path) {
    if (archive_ext_len(name_of(strip_part(path))) == 0) return false;
    if (!is_regular_follow(path)) return false;
    const read::Opened opened = read::open_reader(path, "");
    // A 7z whose names are encrypted shows nothing without its password,
    // but it is an archive all the same.
    if (!opened.reader) return opened.error == err::kPassword;
    archive_entry* entry = nullptr;
    const int r = opened.reader->next_header(&entry);
    // An archive without entries (EOF right away) still counts as one.
    return r == ARCHIVE_OK || r == ARCHIVE_EOF;
}

std::string library_versions() { return archive_version_details(); }

}  // namespace packer
