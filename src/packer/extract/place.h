// extract/ holds the safe placement of unpacked entries: cleaned names,
// the room on disk, the tree of folders opened by descriptor and the
// temporary target that becomes the real one only on success (this file).
// It may include common/ only.
//
// This file: where an extraction lands: a temporary folder of our own, held
// open, that becomes the target only when everything succeeded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "packer/common/handles.h"

namespace packer::extract {

struct Landing {
    std::string target;                  // as given, for messages
    std::optional<packer::common::Fd> start;    // the working folder the paths were given in
    std::optional<packer::common::Fd> parent;   // holds the temporary folder
    std::optional<packer::common::Fd> part;     // the temporary folder
    std::string part_name;               // its name inside `parent`
    std::string target_name;             // the target's name inside `parent`; empty: `parent` is the
                                         // existing empty target and the items move up into it
    std::vector<std::string> made;       // folders created on the way to the target, outermost first
};

// Checks the target before any work: a missing one gets its missing parent
// folders, an existing one must be an empty folder. Then makes the
// temporary folder (0700, under a name nothing else has) and holds it.
// False with the error key and detail; nothing is left behind then.
bool open_landing(const std::string& target, Landing* l, std::string* error, std::string* detail);

// Puts the finished extraction in place of the target, never over anything.
// The temporary folder's permissions become those of a normally made
// folder. On failure (detail set) everything is as before the call.
bool land(Landing& l, std::string* detail);

// Removes the temporary folder with everything in it and the folders made
// for the target (those that are empty).
void abandon(Landing& l);

}  // namespace packer::extract
