// The dispatcher behind the main window's buttons; the keys reach the same
// actions (Enter packs or extracts, Escape cancels or goes back). A button
// that is drawn disabled registers no region, and its action refuses to run
// however it is reached.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "app/menus.h"
#include "app/panel.h"
#include "app/state.h"
#include "app/widgets.h"
#include "i18n/i18n.h"
#include "packer/formats.h"
#include "sfx/sfx.h"
#include "store/logger.h"
#include "store/paths.h"

namespace app {

namespace {

enum : std::int32_t {
    kCancel = 1,
    kShowFolder = 2,
    kBack = 3,
    kExtractHere = 4,
    kExtractTo = 5,
    kClose = 6,
    kPack = 7,
    kPassword = 8,
    kAskView = 9,
    kAskPack = 10,
    kSpeaker = 11,
    kJoin = 12,
    kCopyMd5 = 13,
    kCopySha = 14,
    kClearSelection = 15,
    kSaveAs = 16,
    kMenuTitle = 40,
    kMenuItem = 60,
    kFormatChip = 100,
    kStrengthChip = 200,
    kSplitChip = 300,
    kLanguage = 1000,
    kRow = kRowIds,
};

bool listing_ok() { return S->mode == kBrowse && S->list_loaded && S->listing.ok; }

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void show_in_folder() {
    std::string path = S->res_path;
    if (path.empty()) return;
    if (!is_directory(path)) path = dir_of(path);
    const std::string url = panel::file_url(path);
    if (std::getenv("HOKI_NO_BROWSER")) {
        logger::info("Oeffnen (unterdrueckt): " + url);
        return;
    }
    if (!SDL_OpenURL(url.c_str())) logger::warn(std::string("Ordner nicht geoeffnet: ") + SDL_GetError());
}

void set_choice(std::int32_t* setting, std::int32_t value, float pitch) {
    *setting = value;
    save_settings_now();
    sfx::play(sfx::Sound::pop, 0.4f, pitch);
}

void toggle_row(std::size_t index) {
    const std::string& name = S->listing.entries[index].name;
    auto it = std::find(S->selection.begin(), S->selection.end(), name);
    if (it == S->selection.end()) {
        S->selection.push_back(name);
        sfx::play(sfx::Sound::pop, 0.35f, 1.3f);
    } else {
        S->selection.erase(it);
        sfx::play(sfx::Sound::pop, 0.35f, 1.f);
    }
}

}  // namespace

// A menu item that exists in this run's menus and may be used here.
bool menu_item_usable(std::int32_t action) {
    if (menu_item_disabled(action, paths::is_sandboxed())) return false;
    for (const MenuDef& m : menus())
        for (const auto& item : m.items)
            if (item.first == action && action != 0) return true;
    return false;
}

void answer_archive(std::int32_t id) {
    std::string path;
    path.swap(S->ask_path);
    S->overlay = 0;
    if (!path.empty()) answer_archive_question(path, id == kAskView ? 1 : 2);
}

bool button_enabled(std::int32_t id) {
    // While an overlay is shown, it alone takes clicks.
    if (S->overlay != 0) return overlay_owns(id) && (S->overlay != 4 || !S->ask_path.empty());
    switch (id) {
        case kCancel:
            return S->job != nullptr;
        case kShowFolder:
            return !S->res_path.empty();
        case kExtractHere:
            // A listing that failed for want of a password lists again with
            // the typed one, so the button stays usable there.
            return listing_ok() || (listing_needs_password() && !S->password.empty());
        case kExtractTo:
            return listing_ok();
        case kPack:
        case kSaveAs:
            return S->mode == kStage && !S->staged.empty();
        case kPassword:
            if (S->mode == kStage) return packer::supports_password(static_cast<packer::Format>(S->settings.format));
            return S->mode == kBrowse && (S->listing.encrypted || listing_needs_password() ||
                                          S->browse_error == "err.password");
        case kJoin:
            return S->mode == kBrowse && S->browse_parts.size() > 1;
        case kClearSelection:
            return !S->selection.empty();
        case kAskView:
        case kAskPack:
            // Only the question overlay asks (handled above).
            return false;
        default:
            break;
    }
    if (id >= kMenuTitle && id < kMenuTitle + 10) return id - kMenuTitle < static_cast<int>(menus().size());
    if (id > kMenuItem && id < kMenuItem + 20) return menu_item_usable(id - kMenuItem);
    if (id >= kLanguage && id <= kLanguage + i18n::count()) return false;  // the picker's (handled above)
    if (id >= kFormatChip && id < kFormatChip + 8) return true;
    if (id >= kStrengthChip && id < kStrengthChip + 3) return true;
    if (id >= kSplitChip && id < kSplitChip + 4) return true;
    if (id >= kRow) return listing_ok() && static_cast<std::size_t>(id - kRow) < S->listing.entries.size();
    return true;
}

void click(std::int32_t id) {
    const bool menu_id = (id >= 40 && id <= 49) || (id >= 61 && id <= 79);
    if (!menu_id) S->menu_open = -1;
    if (!button_enabled(id)) return;
    if (id >= kRow) {
        toggle_row(static_cast<std::size_t>(id - kRow));
        return;
    }
    if (id >= kSplitChip && id < kSplitChip + 4) return set_choice(&S->settings.split, id - kSplitChip, 0.9f);
    if (id >= kStrengthChip && id < kStrengthChip + 3)
        return set_choice(&S->settings.strength, id - kStrengthChip, 1.f);
    if (id >= kFormatChip && id < kFormatChip + 8) return set_choice(&S->settings.format, id - kFormatChip, 1.2f);
    if (id >= kMenuTitle && id < kMenuTitle + 10) {
        S->menu_open = S->menu_open == id - kMenuTitle ? -1 : id - kMenuTitle;
        return;
    }
    if (id > kMenuItem && id < kMenuItem + 20) return menu_action(id - kMenuItem);
    if (id >= kLanguage && id <= kLanguage + i18n::count()) {
        set_ui_language(id == kLanguage ? "" : i18n::code_at(id - kLanguage - 1));
        S->overlay = 0;
        sfx::play(sfx::Sound::pop, 0.5f, 1.1f);
        return;
    }
    switch (id) {
        case kCancel:
            cancel_job();
            break;
        case kShowFolder:
            show_in_folder();
            break;
        case kBack:
            go_back();
            break;
        case kClose:
            if (S->overlay != 0) {
                S->overlay = 0;
                S->ov_scroll = 0.f;
            } else {
                go_back();
            }
            break;
        case kExtractHere:
            // Only from the listing: Enter in the password field while the
            // extraction already runs must not queue it twice.
            if (S->browse_path.empty() || S->mode != kBrowse) break;
            if (listing_needs_password()) {
                if (!S->password.empty()) relist_with_password();
                break;
            }
            S->browse_error.clear();
            focus_password(false);
            extract_all({S->browse_path}, "", S->password, S->selection);
            break;
        case kExtractTo:
            if (S->browse_path.empty()) break;
            S->browse_error.clear();
            ask_folder({S->browse_path});
            S->extract_selection = S->selection;
            break;
        case kPack: {
            std::vector<std::string> items;
            items.swap(S->staged);
            sfx::play(sfx::Sound::whoosh, 0.6f);
            pack_now(items, "");
            break;
        }
        case kPassword:
            focus_password(true);
            break;
        case kAskView:
        case kAskPack:
            answer_archive(id);
            break;
        case kSpeaker:
            menu_action(5);
            sfx::play(sfx::Sound::pop, 0.5f, 1.f);
            break;
        case kJoin: {
            Task t;
            t.kind = kTaskJoin;
            t.inputs = S->browse_parts;
            queue_tasks({t});
            break;
        }
        case kCopyMd5:
            copy_text(S->mode == kBrowse ? S->browse_md5 : S->res_md5);
            break;
        case kCopySha:
            copy_text(S->mode == kBrowse ? S->browse_sha256 : S->res_sha256);
            break;
        case kClearSelection:
            S->selection.clear();
            break;
        case kSaveAs:
            ask_save(S->staged);
            break;
        default:
            break;
    }
}

}  // namespace app
