// The snap permissions help: the commands that grant access to removable
// drives, each with a Copy button, and what a snap cannot do.
#include "dialogs/gtk.h"
#include "i18n/i18n.h"

namespace dialogs::gtk {

namespace {

// Escaping the translated text before setting it as markup makes characters such as '<' or '&'
// appear literally instead of being parsed.
void* text_label(void* box, const char* key) {
    void* l = G.gtk_label_new("");
    G.gtk_label_set_markup(l, esc(i18n::T(key)).c_str());
    G.gtk_label_set_line_wrap(l, 1);
    G.gtk_label_set_max_width_chars(l, 60);
    G.gtk_label_set_xalign(l, 0.f);
    G.gtk_box_pack_start(box, l, 0, 0, 0);
    return l;
}

void on_dont_show(void* check, void*) {
    // Once the window has left g_snap, which happens while it is being destroyed, a late toggle no
    // longer reaches the help's callback.
    if (!g_snap) return;
    // A copy: the callback may replace the help it belongs to.
    const auto fn = g_snap_help.dont_show;
    if (fn) fn(G.gtk_toggle_button_get_active(check) != 0);
}

}  // namespace

}  // namespace dialogs::gtk

namespace dialogs {

using namespace gtk;

// Returns false when GTK is unavailable, so the caller draws its own window. A second call
// replaces an open help window instead of presenting it again.
bool show_snap_help(const SnapHelp& help) {
    if (!load()) return false;
    // The old window goes before g_snap_help is overwritten, so none of its handlers run against
    // the new help.
    destroy(&g_snap);
    g_snap_help = help;
    void* w = new_window(i18n::T("snap.title"), &g_snap);
    G.gtk_window_set_resizable(w, 0);
    void* box = G.gtk_box_new(kVertical, 8);
    G.gtk_container_add(w, box);
    text_label(box, "snap.intro");
    for (std::size_t i = 0; i < help.commands.size(); ++i) {
        void* row = G.gtk_box_new(kHorizontal, 8);
        void* cmd = G.gtk_label_new("");
        G.gtk_label_set_markup(cmd, ("<tt>" + esc(help.commands[i]) + "</tt>").c_str());
        G.gtk_label_set_selectable(cmd, 1);
        // The command stays selectable for copying by hand but does not take focus, so present_new
        // can put the first focus on Close.
        G.gtk_widget_set_can_focus(cmd, 0);
        G.gtk_label_set_xalign(cmd, 0.f);
        G.gtk_box_pack_start(row, cmd, 1, 1, 0);
        void* copy = G.gtk_button_new_with_label(i18n::T("btn.copy"));
        G.gtk_box_pack_end(row, copy, 0, 0, 0);
        // Only the index is captured. The lambda reads the current help at click time, checks the
        // index against it, and copies the hook and the command first, so the callback may replace
        // g_snap_help safely.
        on_clicked(copy, [i] {
            if (!g_snap || !g_snap_help.copy || i >= g_snap_help.commands.size()) return;
            const auto fn = g_snap_help.copy;
            const std::string command = g_snap_help.commands[i];
            fn(command);
        });
        G.gtk_box_pack_start(box, row, 0, 0, 0);
    }
    // With no commands listed there is nothing to separate from the limits text.
    if (!help.commands.empty()) {
        void* s = G.gtk_separator_new(kHorizontal);
        G.gtk_widget_set_margin_top(s, 6);
        G.gtk_widget_set_margin_bottom(s, 5);
        G.gtk_box_pack_start(box, s, 0, 0, 0);
    }
    text_label(box, "snap.limits");
    if (help.offer_dont_show) {
        void* check = G.gtk_check_button_new_with_label(i18n::T("snap.dont_show"));
        G.gtk_box_pack_start(box, check, 0, 0, 0);
        connect(check, "toggled", on_dont_show, nullptr);
    }
    void* close = nullptr;
    button_row(box, w, &close);
    // No position is passed, so the window is centred over the anchor once its size is known.
    present_new(w, close);
    return true;
}

}  // namespace dialogs
