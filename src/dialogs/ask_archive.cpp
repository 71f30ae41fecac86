// The question what to do with a dropped archive: look inside, extract it
// next to itself, or pack it.
#include <utility>

#include "dialogs/gtk.h"
#include "i18n/i18n.h"

namespace dialogs::gtk {

namespace {

enum : int { kAnswerClosed = 0, kAnswerView = 1, kAnswerPack = 2, kAnswerExtract = 3 };

void on_response(void* dialog, int response, void*) {
    // Only the question on screen answers; a replaced one has been dropped.
    if (dialog != g_ask) return;
    std::function<void(int)> done = std::move(g_ask_done);
    g_ask_done = nullptr;
    g_ask = nullptr;
    G.gtk_widget_destroy(dialog);
    // Last: the answer may well ask again.
    if (done)
        done(response == kAnswerView || response == kAnswerPack || response == kAnswerExtract ? response
                                                                                                : kAnswerClosed);
}

}  // namespace

}  // namespace dialogs::gtk

namespace dialogs {

using namespace gtk;

bool ask_archive(const std::string& path, std::function<void(int)> done) {
    if (!load()) return false;
    // An open question is replaced; its answer will never come.
    g_ask_done = nullptr;
    destroy(&g_ask);
    g_ask_done = std::move(done);

    follow_language_direction();
    void* d = G.gtk_message_dialog_new(nullptr, 0, kMessageQuestion, kButtonsNone, "%s", i18n::T("ask.archive"));
    const std::string name = path.substr(path.find_last_of('/') + 1);
    G.gtk_message_dialog_format_secondary_text(d, "%s", name.c_str());
    G.gtk_dialog_add_button(d, i18n::T("btn.pack"), kAnswerPack);
    G.gtk_dialog_add_button(d, i18n::T("btn.extract_here"), kAnswerExtract);
    G.gtk_dialog_add_button(d, i18n::T("btn.view"), kAnswerView);
    G.gtk_dialog_set_default_response(d, kAnswerView);
    G.gtk_window_set_title(d, "Hoppelkiste");
    G.gtk_window_set_position(d, kWinPosCenter);
    G.gtk_window_set_keep_above(d, 1);
    track(d, &g_ask);
    connect(d, "response", on_response, nullptr);
    present_new(d, nullptr);
    return true;
}

}  // namespace dialogs
