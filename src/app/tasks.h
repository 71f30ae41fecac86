// Units of work the windows hand to the archive engine, and the pure rules
// that build them: what a drop does, what a finished job is worth, which
// name a "save as" answer becomes. Nothing here touches SDL or the State.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packer/formats.h"
#include "store/settings.h"

namespace app {

// What a task does; the numbers are those of the task records in the logs
// and the tests.
enum class TaskKind : std::int32_t {
    Pack = 0,
    Unpack = 1,
    List = 2,   // read an archive's table of contents (no window mode of its own)
    Join = 3,   // glue the volumes of a split set into one file
};

// Split sizes in bytes by the `split` setting (0 = off).
inline constexpr std::uint64_t kSplitSizes[4] = {0, 100000000ull, 700000000ull, 4000000000ull};

// Entries a listing keeps at most.
inline constexpr std::uint64_t kListLimit = 100000;

struct Task {
    TaskKind kind = TaskKind::Pack;
    std::vector<std::string> inputs;   // pack: sources; unpack, list: one archive; join: the volumes
    std::string output;                // pack: archive to write; unpack: target folder
    std::string unpack_password;
    packer::PackOptions opts;
    bool trash = false;                // pack: trash the sources after a verified success
    std::vector<std::string> selection;  // unpack: entry names, empty = all
};

// One pack task from the settings; the password only for formats that take one.
Task pack_task(const std::vector<std::string>& inputs, const std::string& output, const Settings& settings,
               const std::string& password);

// One unpack task per archive; an empty target extracts next to each archive.
std::vector<Task> extract_tasks(const std::vector<std::string>& archives, const std::string& target,
                                const std::string& password, const std::vector<std::string>& selection);

// The log line of a starting task: "Packe a -> b.zip".
std::string task_line(const Task& task);

// What paths dropped on a window (or chosen to be opened) lead to.
enum class FilesAction : std::int32_t {
    Nothing = 0,
    RaiseOnly = 1,   // a pack, unpack or join job runs: the paths are not taken
    Stage = 2,       // staged for packing
    OpenArchive = 3, // one archive: look inside
    NotArchive = 4,  // one file named like an archive that is none: said so
};
FilesAction files_action(const std::vector<std::string>& paths, bool staging, bool work_running);

// The archive or input a failed task is about, as the error names it: the
// archive for unpacking, listing and joining; for packing the file that
// could not be read (named first in the detail), else the archive written.
std::string error_subject(const Task& task, const packer::Result& result);

// Appends the paths not yet staged (exact comparison), in order.
void merge_stage(std::vector<std::string>* staged, const std::vector<std::string>& paths);

// Experience points for a success with `entries` entries and `bytes_in` bytes.
std::int64_t xp_for(std::int32_t entries, std::uint64_t bytes_in);

// The archive a "save as" answer becomes: the chosen name when it already
// ends with the format's extension (the dialog asked before replacing it);
// else the name with the extension, or, when that file exists (nobody
// confirmed replacing it), a free name beside it. *renamed tells the caller
// to say so.
std::string save_target(const std::string& chosen, packer::Format format, bool* renamed);

// Folder holding the path (a trailing separator ignored); last non-empty component.
std::string dir_of(const std::string& path);
std::string base_name(const std::string& path);

}  // namespace app

namespace xp {

// The level of an experience total: level n starts at 25 n (n - 1) points.
int level_of(std::uint64_t points);

}  // namespace xp
