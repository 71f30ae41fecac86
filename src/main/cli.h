// The non-interactive side of the command line: texts and the pack, unpack
// and integration modes. Messages are German; results go to stdout, errors
// to stderr.
#pragma once

#include <string>
#include <vector>

#include "packer/types.h"

namespace cli {

void print_version();
void print_help();

// What `--pack` asks for, parsed from the arguments after the mode word.
struct PackRequest {
    std::string target;
    std::vector<std::string> inputs;
    packer::PackOptions options;
    bool format_given = false;
    std::string bad_format;  // set when --format named no known format
};
PackRequest parse_pack(const std::vector<std::string>& args);

// The format a target name implies when no --format is given.
packer::Format format_for_target(const std::string& target);

struct UnpackRequest {
    std::string archive;
    std::string target;
    std::string password;
};
UnpackRequest parse_unpack(const std::vector<std::string>& args);

int run_pack(const std::vector<std::string>& args);
int run_unpack(const std::vector<std::string>& args);
int run_integration(bool install);

}  // namespace cli
