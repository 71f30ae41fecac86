// SDL's file dialogs and the slot their answers arrive in. The callback may
// run on any thread and touches only the slot, under its mutex; the run loop
// takes the answer once per frame and acts on it. When the desktop offers no
// chooser, GTK's own asks, and without GTK a toast says why nothing opens.
#include <filesystem>

#include "app/dialogs.h"
#include "app/env.h"
#include "app/files.h"
#include "app/state.h"
#include "dialogs/dialogs.h"
#include "i18n/i18n.h"
#include "packer/formats.h"
#include "sfx/sfx.h"
#include "store/logger.h"
#include "store/paths.h"

namespace app {

namespace {

// The record answers go to; cleared at shutdown, since a dialog still open
// then may answer after the record is gone.
std::mutex g_m;
State* g_target = nullptr;

void SDLCALL dlg_cb(void* userdata, const char* const* filelist, int filter) {
    (void)userdata;
    (void)filter;
    // SDL reports why no dialog could be shown on the calling thread.
    if (!filelist) logger::warn(std::string("Dateidialog: ") + SDL_GetError());
    std::lock_guard<std::mutex> target_lock(g_m);
    State* s = g_target;
    if (!s) return;
    std::lock_guard<std::mutex> lock(s->dialog.mutex);
    s->dialog.ready = true;
    s->dialog.failed = filelist == nullptr;
    s->dialog.result.clear();
    if (!filelist) return;
    for (const char* const* f = filelist; *f; ++f) s->dialog.result.emplace_back(*f);
}

// An answer known without asking (from the environment, or GTK's chooser
// on this thread).
void answer_now(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(S->dialog.mutex);
    S->dialog.ready = true;
    S->dialog.failed = false;
    S->dialog.result = paths;
}

// The proposal carries the extension, so what the dialog confirms is the
// file that will be written.
std::string save_proposal(const std::vector<std::string>& items) {
    const auto format = static_cast<packer::Format>(S->settings.format);
    std::string proposal = packer::suggest_output(items, format);
    if (!S->settings.last_dir.empty() && !base_name(proposal).empty())
        proposal = dialog_start() + "/" + base_name(proposal);
    return proposal;
}

// A menu text without the ellipsis that marks it as opening a window.
std::string without_ellipsis(std::string text) {
    for (;;) {
        if (text.size() >= 3 && text.compare(text.size() - 3, 3, "\u2026") == 0)
            text.resize(text.size() - 3);
        else if (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0)
            text.resize(text.size() - 3);
        else if (!text.empty() && text.back() == ' ')
            text.pop_back();
        else if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\u00a0") == 0)
            text.resize(text.size() - 2);
        else
            return text;
    }
}

dialogs::ChooserRequest request_for(DialogKind kind) {
    dialogs::ChooserRequest r;
    switch (kind) {
        case DialogKind::Folder:
            r.what = dialogs::Choose::Folder;
            r.title = without_ellipsis(i18n::T("btn.extract_to"));
            r.accept = i18n::T("btn.extract_here");
            r.folder = S->dialog.extract_sources.empty() ? dialog_start() : dir_of(S->dialog.extract_sources.front());
            break;
        case DialogKind::Save:
            r.what = dialogs::Choose::Save;
            r.title = without_ellipsis(i18n::T("btn.save_as"));
            r.accept = i18n::T("btn.pack");
            r.proposal = save_proposal(S->dialog.save_items);
            break;
        case DialogKind::Open:
            r.what = dialogs::Choose::Archive;
            r.title = without_ellipsis(i18n::T("menu.open_archive"));
            r.accept = r.title;
            r.folder = dialog_start();
            break;
        default:
            r.what = dialogs::Choose::Files;
            r.title = without_ellipsis(i18n::T("menu.pack_files"));
            r.accept = r.title;
            r.folder = dialog_start();
            break;
    }
    return r;
}

// SDL found no chooser on this desktop: GTK's own asks instead; without it
// the user learns why nothing opens.
void choose_with_gtk(DialogKind kind) {
    anchor_dialogs();
    S->dialog.kind = kind;
    if (dialogs::choose_files(request_for(kind), [](std::vector<std::string> paths) { answer_now(paths); })) {
        logger::info("Dateiauswahl von GTK");
        return;
    }
    S->dialog.kind = DialogKind::None;
    S->dialog.save_items.clear();
    logger::warn("Keine Dateiauswahl verfuegbar");
    set_toast(i18n::T("err.no_chooser"));
}

void save_answer(const std::string& chosen) {
    std::vector<std::string> items;
    items.swap(S->dialog.save_items);
    if (items.empty()) return;
    S->staged.clear();
    bool renamed = false;
    const std::string output = save_target(chosen, static_cast<packer::Format>(S->settings.format), &renamed);
    if (renamed) {
        // The name with its extension is taken and nobody agreed to replace it.
        logger::warn("Name vergeben, gespeichert als " + output);
        set_toast(base_name(output));
    }
    sfx::play(sfx::Sound::whoosh, 0.6f);
    pack_now(items, output);
}

}  // namespace

void open_dialog_slot(State* state) {
    std::lock_guard<std::mutex> lock(g_m);
    g_target = state;
}

std::string dialog_start() {
    const std::string& last = S->settings.last_dir;
    std::error_code ec;
    if (!last.empty() && std::filesystem::is_directory(last, ec)) return last;
    return paths::home_dir();
}

void ask_files(DialogKind kind) {
    static const SDL_DialogFileFilter kArchives[] = {
        {"Archive", "zip;7z;tar;gz;tgz;xz;txz;bz2;tbz;tbz2;zst;tzst;lz4;001"}};
    S->dialog.kind = kind;
    const std::string start = dialog_start();
    SDL_ShowOpenFileDialog(dlg_cb, nullptr, S->main.window, kind == DialogKind::Open ? kArchives : nullptr,
                           kind == DialogKind::Open ? 1 : 0, start.c_str(), kind == DialogKind::Stage);
}

void ask_folder(const std::vector<std::string>& archives) {
    S->dialog.extract_sources = archives;
    S->browse.extract_selection.clear();
    S->dialog.kind = DialogKind::Folder;
    if (env().has_folder) {
        answer_now({env().folder});
        return;
    }
    const std::string start = archives.empty() ? dialog_start() : dir_of(archives.front());
    SDL_ShowOpenFolderDialog(dlg_cb, nullptr, S->main.window, start.c_str(), false);
}

void ask_save(const std::vector<std::string>& items) {
    S->dialog.save_items = items;
    S->dialog.kind = DialogKind::Save;
    if (env().has_save) {
        answer_now({env().save});
        return;
    }
    const std::string proposal = save_proposal(items);
    SDL_ShowSaveFileDialog(dlg_cb, nullptr, S->main.window, nullptr, 0, proposal.c_str());
}

void take_dialog_result() {
    if (S->dialog.kind == DialogKind::None) return;
    std::vector<std::string> result;
    bool failed = false;
    {
        std::lock_guard<std::mutex> lock(S->dialog.mutex);
        if (!S->dialog.ready) return;
        S->dialog.ready = false;
        failed = S->dialog.failed;
        S->dialog.failed = false;
        result = S->dialog.result;
    }
    const DialogKind kind = S->dialog.kind;
    S->dialog.kind = DialogKind::None;
    if (failed) {
        choose_with_gtk(kind);
        return;
    }
    if (result.empty()) {
        logger::info("Dialog abgebrochen");
        S->dialog.save_items.clear();
        return;
    }
    S->settings.last_dir = kind == DialogKind::Folder ? result.front() : dir_of(result.front());
    save_settings_now();
    switch (kind) {
        case DialogKind::Folder:
            logger::info("Zielordner: " + result.front());
            extract_all(S->dialog.extract_sources, result.front(), S->password.text, S->browse.extract_selection);
            break;
        case DialogKind::Stage:
            open_stage(result);
            break;
        case DialogKind::Open:
            handle_files(result);
            break;
        case DialogKind::Save:
            save_answer(result.front());
            break;
        default:
            break;
    }
}

}  // namespace app
