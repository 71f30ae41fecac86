// Removing what an extraction made, whatever permissions the archive gave it.
#pragma once

namespace packer {

// Removes everything inside the calling thread's working folder. Folders
// are made writable on the way down (an archive may have made them
// read-only), links are removed and never followed. The working folder is
// the same again afterwards. Only for a thread with a working folder of its
// own (unshare(CLONE_FS)) standing in a folder nobody else can enter.
// False when something stayed.
bool clear_working_folder();

}  // namespace packer
