// The actions behind the main window's buttons that carry out work; the
// keys reach the same actions (Enter packs or extracts, Escape cancels or
// goes back).
#include "app/state.h"
#include "sfx/sfx.h"

namespace app {

namespace {

enum : std::int32_t {
    kCancel = 1,
    kBack = 3,
    kExtractHere = 4,
    kExtractTo = 5,
    kClose = 6,
    kPack = 7,
    kPassword = 8,
    kJoin = 12,
    kSaveAs = 16,
};

}  // namespace

void click(std::int32_t id) {
    if (id < 40 || id > 79) S->menu_open = -1;
    switch (id) {
        case kCancel:
            cancel_job();
            break;
        case kBack:
            go_back();
            break;
        case kClose:
            if (S->overlay != 0) {
                S->overlay = 0;
                S->scroll = 0.f;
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
            if (S->browse_path.empty() || S->mode != kBrowse) break;
            S->browse_error.clear();
            ask_folder({S->browse_path});
            S->extract_selection = S->selection;
            break;
        case kPack: {
            if (S->staged.empty() || S->mode != kStage) break;
            std::vector<std::string> items;
            items.swap(S->staged);
            sfx::play(sfx::Sound::whoosh, 0.6f);
            pack_now(items, "");
            break;
        }
        case kPassword:
            focus_password(true);
            break;
        case kJoin: {
            if (S->browse_parts.empty()) break;
            Task t;
            t.kind = kTaskJoin;
            t.inputs = S->browse_parts;
            queue_tasks({t});
            break;
        }
        case kSaveAs:
            if (!S->staged.empty()) ask_save(S->staged);
            break;
        default:
            break;
    }
}

}  // namespace app
