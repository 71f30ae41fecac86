// The pure rules behind the tasks: building them, what a drop leads to,
// experience points and the "save as" name.
#include "app/tasks.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "packer/common/errors.h"
#include "packer/formats.h"

namespace app {

// Every setting is clamped before use, so stale or out-of-range values still give a valid task:
// format into 0..kFormatCount-1, strength into 0..2, split into 0..3 so kSplitSizes (four entries)
// is always indexed in range; a stored split of 7 becomes 3, i.e. 4000000000 bytes.
Task pack_task(const std::vector<std::string>& inputs, const std::string& output, const Settings& settings,
               const std::string& password) {
    Task t;
    t.kind = TaskKind::Pack;
    t.inputs = inputs;
    const std::int32_t f = std::clamp(settings.format, 0, packer::kFormatCount - 1);
    t.opts.format = static_cast<packer::Format>(f);
    t.opts.strength = std::clamp(settings.strength, 0, 2);
    t.opts.split_bytes = kSplitSizes[std::clamp(settings.split, 0, 3)];
    // For a format without password support, opts.password keeps its default and the given
    // password is dropped.
    if (packer::supports_password(t.opts.format)) t.opts.password = password;
    t.opts.threads = 0;
    // The checksums come from the hasher once the result is shown.
    t.opts.checksums = false;
    t.trash = settings.trash_sources;
    // An empty output takes the engine's suggested name for these inputs and the clamped format.
    t.output = output.empty() ? packer::suggest_output(inputs, t.opts.format) : output;
    return t;
}

// One task per archive, all sharing the same password and selection; an empty archive list gives
// no tasks.
std::vector<Task> extract_tasks(const std::vector<std::string>& archives, const std::string& target,
                                const std::string& password, const std::vector<std::string>& selection) {
    std::vector<Task> tasks;
    for (const std::string& a : archives) {
        Task t;
        t.kind = TaskKind::Unpack;
        t.inputs = {a};
        // For a bare name such as "a.zip", dir_of gives "" (no slash), so the target is then empty
        // too.
        t.output = target.empty() ? dir_of(a) : target;
        t.unpack_password = password;
        t.selection = selection;
        tasks.push_back(std::move(t));
    }
    return tasks;
}

// Pack is the default verb and later checks override it, so any other kind reads "Packe". Unpack
// of "/d/a.zip" to "/d" gives "Entpacke /d/a.zip -> /d"; an empty output adds no arrow.
std::string task_line(const Task& task) {
    const char* verb = "Packe ";
    if (task.kind == TaskKind::Unpack) verb = "Entpacke ";
    if (task.kind == TaskKind::Join) verb = "Fuege zusammen ";
    if (task.kind == TaskKind::List) verb = "Liste ";
    std::string line = verb;
    if (!task.inputs.empty()) line += task.inputs.front();
    if (!task.output.empty()) line += " -> " + task.output;
    return line;
}

// The order of checks decides: no paths, then a running job, then staging mode or several paths,
// and only a single path is looked at further.
FilesAction files_action(const std::vector<std::string>& paths, bool staging, bool work_running) {
    if (paths.empty()) return FilesAction::Nothing;
    if (work_running) return FilesAction::RaiseOnly;
    if (staging || paths.size() > 1) return FilesAction::Stage;
    const std::string& path = paths.front();
    if (packer::is_archive(path)) return FilesAction::OpenArchive;
    // A folder called "x.zip" is packed like any folder; a file with an
    // archive's name is expected to be one.
    std::error_code ec;
    // A folder named "x.zip" passes this name test but fails is_regular_file, so it is staged.
    // With the error_code overload a failed stat gives false rather than throwing, which also
    // leads to Stage.
    const bool named_like_one = packer::archive_ext_len(packer::name_of(packer::strip_part(path))) > 0;
    if (named_like_one && std::filesystem::is_regular_file(path, ec)) return FilesAction::NotArchive;
    return FilesAction::Stage;
}

// Non-pack tasks name their first input, or "" when there is none.
std::string error_subject(const Task& task, const packer::Result& result) {
    const std::string first = task.inputs.empty() ? std::string() : task.inputs.front();
    if (task.kind != TaskKind::Pack) return first;
    if (result.error == packer::err::kRead) {
        // The detail is read as "path: reason": "/a/b.txt: Permission denied" gives "/a/b.txt"; a
        // separator at index 0 or none falls back to the first input.
        const auto colon = result.detail.find(": ");
        if (colon != std::string::npos && colon > 0) return result.detail.substr(0, colon);
        return first;
    }
    if (result.error == packer::err::kNothing) return first;
    // Otherwise the path the engine reports, then the planned output, then the first input.
    if (!result.path.empty()) return result.path;
    return task.output.empty() ? first : task.output;
}

// staged is dereferenced unchecked. Because staged grows inside the loop, a path repeated within
// paths is added only once.
void merge_stage(std::vector<std::string>* staged, const std::vector<std::string>& paths) {
    for (const std::string& p : paths)
        if (std::find(staged->begin(), staged->end(), p) == staged->end()) staged->push_back(p);
}

// Ten points plus one per started ten entries, with negative entries counted as 0; above 1 MB
// (decimal), trunc(3·log2 MB) more. 25 entries and 8000000 bytes: 10 + 3 + 9 = 22.
std::int64_t xp_for(std::int32_t entries, std::uint64_t bytes_in) {
    std::int64_t gain = 10 + (std::max<std::int64_t>(entries, 0) + 9) / 10;
    const double mb = static_cast<double>(bytes_in) / 1000000.0;
    if (mb > 1.0) gain += static_cast<std::int64_t>(std::trunc(3.0 * std::log2(mb)));
    return gain;
}

// renamed may be null; it is reset first, so it is true only when a free name had to be found.
std::string save_target(const std::string& chosen, packer::Format format, bool* renamed) {
    if (renamed) *renamed = false;
    const std::string ext = packer::extension(format);
    const std::string name = base_name(chosen);
    // The name must be longer than the extension, so a name that is only the extension still gets
    // one appended.
    if (name.size() > ext.size() && chosen.compare(chosen.size() - ext.size(), ext.size(), ext) == 0)
        return chosen;
    const std::string wanted = chosen + ext;
    std::error_code ec;
    // symlink_status makes a dangling link count as taken; an existing ".part" beside the name
    // blocks it too.
    const bool taken = std::filesystem::exists(std::filesystem::symlink_status(wanted, ec)) ||
                       std::filesystem::exists(std::filesystem::symlink_status(wanted + ".part", ec));
    if (!taken) return wanted;
    if (renamed) *renamed = true;
    // The free name is built from the chosen name's folder and base, not from wanted.
    return packer::unique_path(dir_of(chosen), base_name(chosen), ext, false);
}

// Trailing slashes are dropped except a lone "/": "/a/b/" gives "/a", "/x" gives "/", "x" gives
// "".
std::string dir_of(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto slash = p.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// "/a/b/" gives "b", "b" gives "b", and "/" gives "".
std::string base_name(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace app

namespace xp {

// e solves 25·n·(n−1) = points in closed form; the loops below correct floating-point rounding.
// For 50 points, sqrt(8 + 1) = 3 gives e = 2, and 50 ≥ 25·2·1 keeps level 2. The result is capped
// at 99999.
int level_of(std::uint64_t points) {
    constexpr std::uint64_t kTop = 99999;
    const double x = static_cast<double>(points);
    const std::uint64_t e = static_cast<std::uint64_t>((std::sqrt(4.0 * x / 25.0 + 1.0) + 1.0) * 0.5);
    std::uint64_t level = std::max<std::uint64_t>(e, 1);
    if (level > kTop) level = kTop;
    // The upward correction runs only when the estimate is below the cap; the downward loop then
    // ensures points ≥ 25·level·(level−1).
    if (e <= kTop - 1)
        while (level < kTop && points >= 25 * level * (level + 1)) ++level;
    while (level != 1 && points < 25 * level * (level - 1)) --level;
    return static_cast<int>(std::min(level, kTop));
}

}  // namespace xp
