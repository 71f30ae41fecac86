// The dispatcher behind the main window's buttons; the keys reach the same
// actions (Enter packs or extracts, Escape cancels or goes back). A button
// that is drawn disabled registers no region, and its action refuses to run
// however it is reached.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "app/click.h"
#include "app/dialogs.h"
#include "app/files.h"
#include "app/menus.h"
#include "app/panel.h"
#include "app/state.h"
#include "app/widgets.h"
#include "app/work.h"
#include "desktop/opener.h"
#include "i18n/i18n.h"
#include "packer/common/errors.h"
#include "packer/formats.h"
#include "sfx/sfx.h"
#include "store/logger.h"
#include "store/paths.h"

namespace app {

namespace {

// True only in Browse mode with a loaded listing that succeeded; ExtractTo, the rows and
// ExtractHere all depend on it.
bool listing_ok() { return S->mode == Mode::Browse && S->browse.loaded && S->browse.listing.ok; }

// stat follows symlinks, and any failure, such as a path that no longer exists, counts as not a
// directory.
bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The result path may name a written file or a folder; a file is swapped for the folder that holds
// it, so the file manager opens where the output lies. An empty path does nothing, and with
// HOKI_NO_BROWSER set the URL is only logged.
void show_in_folder() {
    std::string path = S->work.result.path;
    if (path.empty()) return;
    if (!is_directory(path)) path = dir_of(path);
    const std::string url = panel::file_url(path);
    if (std::getenv("HOKI_NO_BROWSER")) {
        logger::info("Oeffnen (unterdrueckt): " + url);
        return;
    }
    // xdg-open's verdict arrives later (watch_folder_opener).
    logger::info("Oeffnen: " + url);
    // The pid stays in work.folder_opener while the opener runs; the check right after returns at
    // once if it is still Running, and later calls pick up the outcome.
    S->work.folder_opener = opener::start(url);
    watch_folder_opener();
}

// Stores the chip's index in the setting and saves at once; the pitch differs by chip row: 0.9 for
// split, 1.0 for strength and 1.2 for format.
void set_choice(std::int32_t* setting, std::int32_t value, float pitch) {
    *setting = value;
    save_settings_now();
    sfx::play(sfx::Sound::pop, 0.4f, pitch);
}

// The selection holds entry names, not indices, so a row stays selected by its name; a selection
// pops at pitch 1.3 and a deselection at 1.0. button_enabled has already checked that index is
// inside the listing.
void toggle_row(std::size_t index) {
    const std::string& name = S->browse.listing.entries[index].name;
    auto it = std::find(S->browse.selection.begin(), S->browse.selection.end(), name);
    if (it == S->browse.selection.end()) {
        S->browse.selection.push_back(name);
        sfx::play(sfx::Sound::pop, 0.35f, 1.3f);
    } else {
        S->browse.selection.erase(it);
        sfx::play(sfx::Sound::pop, 0.35f, 1.f);
    }
}

// The answer to the archive question (Id::AskView, Id::AskExtract or Id::AskPack).
void answer_archive(Id id) {
    // The swap empties ask_path, and button_enabled refuses the question buttons while it is
    // empty, so one question is answered once. The codes passed are AskView 1, AskPack 2 and
    // AskExtract 3.
    std::string path;
    path.swap(S->overlay.ask_path);
    S->overlay.shown = Overlay::None;
    if (!path.empty()) answer_archive_question(path, id == Id::AskView ? 1 : id == Id::AskExtract ? 3 : 2);
}

// Takes one staged item off the list; without any left, back to the drop zone.
void unstage(std::size_t index) {
    // button_enabled has already checked that index is below staged.size(), so the lookup and the
    // erase stay in range.
    logger::info("Nicht mehr zum Packen: " + S->staged[index]);
    S->staged.erase(S->staged.begin() + static_cast<std::ptrdiff_t>(index));
    sfx::play(sfx::Sound::pop, 0.35f, 0.8f);
    if (S->staged.empty()) go_back();
}

// Closing an overlay also rewinds its list to the top for the next time it opens; with no overlay
// shown, this acts as Back.
void close_or_back() {
    if (S->overlay.shown != Overlay::None) {
        S->overlay.shown = Overlay::None;
        S->overlay.list.pos = 0.f;
    } else {
        go_back();
    }
}

void extract_here() {
    // Only from the listing: Enter in the password field while the
    // extraction already runs must not queue it twice.
    if (S->browse.path.empty() || S->mode != Mode::Browse) return;
    // A listing that waits for a password is listed again with the typed one rather than
    // extracted; with nothing typed, nothing happens.
    if (listing_needs_password()) {
        if (!S->password.text.empty()) relist_with_password();
        return;
    }
    S->browse.error.clear();
    focus_password(false);
    // The empty destination string and the current selection go along; the password field loses
    // focus first.
    extract_all({S->browse.path}, "", S->password.text, S->browse.selection);
}

// The selection is copied after ask_folder, because ask_folder clears browse.extract_selection; in
// the other order the chosen rows would be lost. Even an answer from the environment is only acted
// on by take_dialog_result in a later frame.
void extract_to() {
    if (S->browse.path.empty()) return;
    S->browse.error.clear();
    ask_folder({S->browse.path});
    S->browse.extract_selection = S->browse.selection;
}

// The swap leaves staged empty, so the list is gone once packing starts; the empty output name
// goes to pack_now.
void pack_staged() {
    std::vector<std::string> items;
    items.swap(S->staged);
    sfx::play(sfx::Sound::whoosh, 0.6f);
    pack_now(items, "");
}

// All the parts go into one Join task; button_enabled only allows this with more than one part.
void join_parts() {
    Task t;
    t.kind = TaskKind::Join;
    t.inputs = S->browse.parts;
    queue_tasks({t});
}

// The bare Id::Language id passes an empty language code; any later id picks i18n::code_at of its
// offset in the range less one.
void pick_language(std::int32_t id) {
    set_ui_language(id == raw(Id::Language) ? "" : i18n::code_at(index_in(Id::Language, id) - 1));
    S->overlay.shown = Overlay::None;
    sfx::play(sfx::Sound::pop, 0.5f, 1.1f);
}

// The ids that stand for a member of a range (rows, chips, menus, languages);
// false when id is none of them.
bool click_ranged(std::int32_t id) {
    // The tests run in this order and stop at the first match; click falls back to click_single
    // only when this returns false.
    if (is_row(id)) {
        toggle_row(static_cast<std::size_t>(index_in(Id::Row, id)));
    } else if (is_unstage(id)) {
        unstage(static_cast<std::size_t>(index_in(Id::Unstage, id)));
    } else if (is_split_chip(id)) {
        set_choice(&S->settings.split, index_in(Id::SplitChip, id), 0.9f);
    } else if (is_strength_chip(id)) {
        set_choice(&S->settings.strength, index_in(Id::StrengthChip, id), 1.f);
    } else if (is_format_chip(id)) {
        set_choice(&S->settings.format, index_in(Id::FormatChip, id), 1.2f);
    } else if (is_menu_title(id)) {
        const std::int32_t menu = index_in(Id::MenuTitle, id);
        // A second click on the open menu's title closes it (-1).
        S->menu_open = S->menu_open == menu ? -1 : menu;
    } else if (is_menu_item(id)) {
        menu_action(index_in(Id::MenuItem, id));
    } else if (is_language(id, i18n::count())) {
        pick_language(id);
    } else {
        return false;
    }
    return true;
}

// The single buttons.
void click_single(Id id) {
    // Ids without a case do nothing. The copy buttons take the hashes of the listing in Browse
    // mode, and otherwise those of the last result.
    switch (id) {
        case Id::Cancel:
            cancel_job();
            break;
        case Id::ShowFolder:
            show_in_folder();
            break;
        case Id::Back:
            go_back();
            break;
        case Id::Close:
            close_or_back();
            break;
        case Id::ExtractHere:
            extract_here();
            break;
        case Id::ExtractTo:
            extract_to();
            break;
        case Id::Pack:
            pack_staged();
            break;
        case Id::Password:
            focus_password(true);
            break;
        case Id::AskView:
        case Id::AskPack:
        case Id::AskExtract:
            answer_archive(id);
            break;
        case Id::Speaker:
            menu_action(raw(Action::Sound));
            sfx::play(sfx::Sound::pop, 0.5f, 1.f);
            break;
        case Id::Join:
            join_parts();
            break;
        case Id::CopyMd5:
            copy_text(S->mode == Mode::Browse ? S->browse.md5 : S->work.result.md5);
            logger::info("Kopiert: MD5");
            break;
        case Id::CopySha:
            copy_text(S->mode == Mode::Browse ? S->browse.sha256 : S->work.result.sha256);
            logger::info("Kopiert: SHA-256");
            break;
        case Id::ClearSelection:
            S->browse.selection.clear();
            break;
        case Id::SaveAs:
            ask_save(S->staged);
            break;
        default:
            break;
    }
}

}  // namespace

// -1 means no opener is being watched. While the opener still runs, the pid is kept; any other
// outcome clears it, and only an outcome other than Opened logs a warning and shows a toast.
void watch_folder_opener() {
    std::int32_t& pid = S->work.folder_opener;
    if (pid == -1) return;
    const opener::Outcome o = opener::outcome(pid);
    if (o == opener::Outcome::Running) return;
    pid = -1;
    if (o == opener::Outcome::Opened) return;
    logger::warn("Ordner nicht geoeffnet: kein Dateimanager");
    set_toast(i18n::T("err.no_file_manager"));
}

// A menu item that exists in this run's menus and may be used here.
bool menu_item_usable(std::int32_t action) {
    // An item is refused first if it is disabled for this run, judged with the sandbox flag;
    // otherwise it must appear in one of the menus, and action 0 never counts.
    if (menu_item_disabled(action, paths::is_sandboxed())) return false;
    for (const MenuDef& m : menus())
        for (const auto& item : m.items)
            if (item.first == action && action != 0) return true;
    return false;
}

// With an overlay shown, only the ids it owns pass. The question overlay also needs a pending
// path, which answer_archive empties once it is used.
bool button_enabled(std::int32_t id) {
    // While an overlay is shown, it alone takes clicks.
    if (S->overlay.shown != Overlay::None)
        return overlay_owns(id) && (S->overlay.shown != Overlay::Question || !S->overlay.ask_path.empty());
    switch (static_cast<Id>(id)) {
        case Id::Cancel:
            return S->work.job != nullptr;
        case Id::ShowFolder:
            return !S->work.result.path.empty();
        case Id::ExtractHere:
            // A listing that failed for want of a password lists again with
            // the typed one, so the button stays usable there.
            return listing_ok() || (listing_needs_password() && !S->password.text.empty());
        case Id::ExtractTo:
            return listing_ok();
        case Id::Pack:
        case Id::SaveAs:
            return S->mode == Mode::Stage && !S->staged.empty();
        case Id::Password:
            if (S->mode == Mode::Stage)
                return packer::supports_password(static_cast<packer::Format>(S->settings.format));
            return S->mode == Mode::Browse && (S->browse.listing.encrypted || listing_needs_password() ||
                                               S->browse.error == packer::err::kPassword ||
                                               S->browse.error == packer::err::kPasswordWrong);
        case Id::Join:
            return S->mode == Mode::Browse && S->browse.parts.size() > 1;
        case Id::ClearSelection:
            return !S->browse.selection.empty();
        case Id::AskView:
        case Id::AskPack:
        case Id::AskExtract:
            // Only the question overlay asks (handled above).
            return false;
        default:
            break;
    }
    // A menu title counts only if its index names an existing menu.
    if (is_menu_title(id)) return index_in(Id::MenuTitle, id) < static_cast<int>(menus().size());
    if (is_menu_item(id)) return menu_item_usable(index_in(Id::MenuItem, id));
    // Language ids pass only through the overlay check above; the same goes for the question
    // buttons.
    if (is_language(id, i18n::count())) return false;  // the picker's (handled above)
    if (is_format_chip(id) || is_strength_chip(id) || is_split_chip(id)) return true;
    // These bound checks guard the index that toggle_row and unstage use without checking it
    // again.
    if (is_row(id)) return listing_ok() && static_cast<std::size_t>(index_in(Id::Row, id)) < S->browse.listing.entries.size();
    if (is_unstage(id))
        return S->mode == Mode::Stage && static_cast<std::size_t>(index_in(Id::Unstage, id)) < S->staged.size();
    // Any id not named above is enabled.
    return true;
}

void click(std::int32_t id) {
    // Any click on a non-menu id closes an open menu, even when the button then refuses the click.
    if (!is_menu_id(id)) S->menu_open = -1;
    if (!button_enabled(id)) return;
    if (!click_ranged(id)) click_single(static_cast<Id>(id));
}

}  // namespace app
