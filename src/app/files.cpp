// What dropped or chosen paths become: a stage of files to pack or an opened
// archive; and the requests that turn them into tasks.
#include "app/dialogs.h"
#include "app/files.h"
#include "app/menus.h"
#include "app/state.h"
#include "app/windows.h"
#include "app/work.h"
#include "dialogs/dialogs.h"
#include "i18n/i18n.h"
#include "packer/common/errors.h"
#include "packer/io/sink.h"
#include "sfx/sfx.h"
#include "store/logger.h"

namespace app {

void save_settings_now() {
    if (!settings::save(S->settings)) logger::warn("Einstellungen nicht gespeichert");
}

void set_toast(const std::string& text) {
    S->toast = text;
    S->toast_at = S->now;
}

void focus_password(bool on) {
    const bool was = S->password.focus;
    S->password.focus = on;
    if (!S->main.window) return;
    // Started again even when the flag was already set: hiding the window
    // stops the text input.
    if (on)
        SDL_StartTextInput(S->main.window);
    else if (was)
        SDL_StopTextInput(S->main.window);
}

void handle_files(std::vector<std::string> paths) {
    switch (files_action(paths, S->mode == Mode::Stage, work_running())) {
        case FilesAction::Nothing:
            return;
        case FilesAction::RaiseOnly:
            // A running pack or unpack keeps the window; the paths are not taken.
            show_main();
            set_toast(i18n::T("drop.busy"));
            logger::info("Auftrag laeuft, " + std::to_string(paths.size()) + " Eintraege nicht uebernommen");
            return;
        case FilesAction::Stage:
            show_main();
            open_stage(paths);
            return;
        case FilesAction::NotArchive:
            // Named like an archive but none: said so, not quietly staged.
            show_main();
            S->staged.clear();
            show_failure("err.not_archive", paths.front());
            return;
        case FilesAction::OpenArchive: {
            show_main();
            ask_about_archive(paths.front());
            return;
        }
    }
}

void ask_about_archive(const std::string& path) {
    anchor_dialogs();
    if (dialogs::ask_archive(path, [path](int answer) { answer_archive_question(path, answer); })) return;
    S->overlay.ask_path = path;
    open_overlay(Overlay::Question);
}

void answer_archive_question(const std::string& path, int answer) {
    if (answer < 1 || answer > 3) return;
    // The answer may come long after the question: work started meanwhile
    // is neither replaced nor cancelled by it.
    if (work_running()) {
        show_main();
        logger::info("Auftrag laeuft, Antwort zu " + path + " nicht uebernommen");
        return;
    }
    show_main();
    if (answer == 1)
        open_browse(path);
    else if (answer == 3)
        extract_all({path}, "", "", {});
    else
        open_stage({path});
}

void open_stage(const std::vector<std::string>& paths) {
    if (S->mode != Mode::Stage) {
        S->staged = paths;
        S->browse.list.pos = 0.f;
        S->password.text.clear();
        S->mode = Mode::Stage;
        S->react_at = S->now;
    } else {
        merge_stage(&S->staged, paths);
    }
    logger::info("Bereit zum Packen: " + std::to_string(S->staged.size()) + " Eintraege");
}

void open_browse(const std::string& path) {
    S->browse.path = path;
    S->browse.selection.clear();
    S->browse.parts.clear();
    split_parts(path, &S->browse.parts, nullptr);
    if (!S->browse.parts.empty() && S->browse.parts.front() != path) S->browse.parts.clear();
    S->browse.listing = packer::Listing{};
    S->browse.md5.clear();
    S->browse.sha256.clear();
    S->browse.loaded = false;
    S->browse.list.pos = 0.f;
    S->browse.cursor = -1;
    S->password.text.clear();
    focus_password(false);
    S->browse.error.clear();
    S->mode = Mode::Browse;
    S->react_at = S->now;
    sfx::play(sfx::Sound::pop, 0.7f, 0.9f);
    Task t;
    t.kind = TaskKind::List;
    t.inputs = {path};
    start_task(t);
}

void pack_now(const std::vector<std::string>& inputs, const std::string& output) {
    const Task t = pack_task(inputs, output, S->settings, S->password.text);
    S->password.text.clear();
    focus_password(false);
    queue_tasks({t});
}

void extract_all(const std::vector<std::string>& archives, const std::string& target,
                 const std::string& password, const std::vector<std::string>& selection) {
    queue_tasks(extract_tasks(archives, target, password, selection));
}

bool listing_needs_password() {
    return S->mode == Mode::Browse && S->browse.loaded && !S->browse.listing.ok &&
           (S->browse.error == packer::err::kPassword || S->browse.error == packer::err::kPasswordWrong);
}

void relist_with_password() {
    S->browse.error.clear();
    S->browse.loaded = false;
    focus_password(false);
    logger::info("Liste mit Passwort: " + S->browse.path);
    Task t;
    t.kind = TaskKind::List;
    t.inputs = {S->browse.path};
    t.unpack_password = S->password.text;  // kept for the extraction that follows
    start_task(t);
}

void go_back() {
    if (S->work.job && S->work.job->task.kind != TaskKind::List) return;
    if (!S->work.waiting.empty() && S->work.waiting.front().kind != TaskKind::List) return;
    // A listing still loading, or waiting to load, is not needed any more.
    S->work.waiting.clear();
    if (S->work.job) cancel_job();
    S->browse.path.clear();
    S->browse.selection.clear();
    S->staged.clear();
    S->password.text.clear();
    focus_password(false);
    S->mode = Mode::Idle;
    S->react_at = S->now;
}

}  // namespace app
