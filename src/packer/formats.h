// The table of writable formats and the pure naming functions shared by the
// engine, the command line and the UI.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/common/types.h"

namespace packer {


struct FormatRow {
    Format format;
    const char* extension;
    const char* label;
    const char* name;
};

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
