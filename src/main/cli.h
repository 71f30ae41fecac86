// The non-interactive side of the command line: texts and the pack, unpack
// and integration modes. Messages are German; results go to stdout, errors
// to stderr.
#pragma once

#include <string>
#include <vector>

#include "packer/formats.h"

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
    std::string misuse;      // German message when the arguments make no sense
};
PackRequest parse_pack(const std::vector<std::string>& args);

// The format a target name implies when no --format is given.
packer::Format format_for_target(const std::string& target);

struct UnpackRequest {
    std::string archive;
    std::string target;
    std::string password;
    std::string charset;  // --charset: code page of ZIP names without the UTF-8 flag
    std::string misuse;   // German message when the arguments make no sense
};
UnpackRequest parse_unpack(const std::vector<std::string>& args);

// "--split" value in decimal megabytes: a plain non-negative number ("0" is
// no split). False for anything else (text, trailing junk, negative, hex,
// inf, nan, a size beyond 64 bits).
bool parse_split(const std::string& text, std::uint64_t* bytes);

// The line printed for a failed operation: "Fehler: <text> (<detail>)",
// without the parentheses when there is no detail.
std::string failure_line(const packer::Result& r);
// The line for entries refused while unpacking ("Fehler: <n> … (a, b, …)").
std::string skipped_line(const packer::Result& r);

// Termination signals (INT, TERM, HUP) while an operation runs set its cancel
// flag; the operation then stops and cleans up. A second signal ends the
// process at once. Call with null when the operation has returned.
void catch_signals(packer::Progress* progress);
// The signal that arrived (0: none) and the exit code it stands for (128 + n).
int caught_signal();

int run_pack(const std::vector<std::string>& args);
int run_unpack(const std::vector<std::string>& args);
int run_integration(bool install);

}  // namespace cli
