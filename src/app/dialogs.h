// The native file dialogs as the main window uses them: which kind is open,
// asking for files, a folder or a save name, and taking the answer that the
// dialog slot received. UI thread only, except what the slot guards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct State;

// The kind of the open dialog, which decides what its answer does.
enum class DialogKind : std::int32_t {
    None = 0,
    Folder = 1,  // where to extract
    Stage = 2,   // files to pack
    Open = 3,    // an archive to open
    Save = 4,    // the name of the archive to write
};

// Tells the native dialogs which screen rectangle to centre on (anchor.cpp).
void anchor_dialogs();
// Where dialog answers go (null at shutdown).
void open_dialog_slot(State* state);
// The folder a dialog starts in: the last one used, else home.
std::string dialog_start();
// Asks for files to pack (Stage) or for an archive to open (Open).
void ask_files(DialogKind kind);
void ask_folder(const std::vector<std::string>& archives);
void ask_save(const std::vector<std::string>& items);
// Once per frame: acts on an answer that arrived.
void take_dialog_result();

}  // namespace app
