// The table of writable formats and the pure naming functions shared by the
// engine, the command line and the UI.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace packer {

enum class Format : std::int32_t {
    Zip = 0,
    SevenZ = 1,
    TarGz = 2,
    TarXz = 3,
    TarZst = 4,
    TarBz2 = 5,
    TarLz4 = 6,
    Tar = 7,
};

struct FormatRow {
    Format format;
    const char* extension;
    const char* label;
    const char* name;
};

inline constexpr int kFormatCount = 8;
extern const FormatRow kFormats[kFormatCount];

const char* extension(Format f);
const char* label(Format f);
bool supports_password(Format f);
Format format_from_name(const std::string& name, bool* ok);

std::string suggest_output(const std::vector<std::string>& inputs, Format f);
std::string suggest_unpack_dir(const std::string& archive);
bool is_archive(const std::string& path);
std::string library_versions();

// Engine-internal helpers (used by packing, unpacking, listing).
std::size_t archive_ext_len(const std::string& name);
std::string strip_part(const std::string& path);
std::string name_of(const std::string& path);
std::string parent_of(const std::string& path);
std::string unique_path(const std::string& folder, const std::string& stem,
                        const std::string& ext, bool split);
std::string norm_entry(std::string name);

}  // namespace packer
