// What every native window shares: the anchor it is centred over, the frame,
// text lines with links, the Close row, the pump and closing everything.
#include <utility>

#include "dialogs/gtk.h"
#include "dialogs/links.h"
#include "i18n/i18n.h"

namespace dialogs::gtk {

void* g_settings = nullptr;
void* g_about = nullptr;
void* g_licenses = nullptr;
void* g_ask = nullptr;
void* g_snap = nullptr;
void* g_chooser = nullptr;
std::function<void(int)> g_ask_done;
std::function<void(std::vector<std::string>)> g_chooser_done;
SnapHelp g_snap_help;
SettingsHooks g_hooks;
std::string g_license_text;

namespace {

// The main window's screen rectangle; width 0 until the program knows it.
int g_ax = -1, g_ay = -1, g_aw = 0, g_ah = 0;

// At most this many GTK events per frame, so a flood cannot stall the loop.
constexpr int kMaxEventsPerPump = 200;

void on_destroy(void* window, void* slot) {
    void** s = static_cast<void**>(slot);
    // Only the window the slot still holds; a replaced one has left it already.
    if (*s == window) *s = nullptr;
}

int on_link(void*, const char* uri, void*) {
    if (uri && *uri) open_link(uri);
    return 1;  // handled: GTK must not open it a second time
}

void on_close(void*, void* window) { G.gtk_widget_destroy(window); }

// GDK's key value of Escape.
constexpr unsigned kKeyEscape = 0xff1b;

// Escape closes the window, as its Close button does.
int on_key_press(void* window, const void* event, void*) {
    unsigned key = 0;
    if (!G.gdk_event_get_keyval || !G.gdk_event_get_keyval(event, &key) || key != kKeyEscape) return 0;
    G.gtk_widget_destroy(window);
    return 1;
}

void run_closure(void*, void* data) { (*static_cast<std::function<void()>*>(data))(); }
void free_closure(void* data, void*) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void track(void* window, void** slot) {
    *slot = window;
    connect(window, "destroy", on_destroy, slot);
}

void follow_language_direction() {
    if (G.gtk_widget_set_default_direction)
        G.gtk_widget_set_default_direction(i18n::rtl() ? kTextDirRtl : kTextDirLtr);
}

void* new_window(const char* title, void** slot) {
    follow_language_direction();
    void* w = G.gtk_window_new(kWindowToplevel);
    G.gtk_window_set_title(w, title);
    G.gtk_window_set_position(w, kWinPosCenter);
    G.gtk_window_set_keep_above(w, 1);
    G.gtk_container_set_border_width(w, 18);
    connect(w, "key-press-event", on_key_press, nullptr);
    track(w, slot);
    return w;
}

void* line(void* box, const std::string& markup, bool dim) {
    void* label = G.gtk_label_new("");
    G.gtk_label_set_markup(label, markup.c_str());
    G.gtk_label_set_justify(label, kJustifyCenter);
    G.gtk_label_set_line_wrap(label, 1);
    G.gtk_label_set_max_width_chars(label, 54);
    if (dim) G.gtk_style_context_add_class(G.gtk_widget_get_style_context(label), "dim-label");
    connect(label, "activate-link", on_link, nullptr);
    G.gtk_box_pack_start(box, label, 0, 0, 0);
    return label;
}

std::string esc(const std::string& text) {
    char* e = G.g_markup_escape_text(text.c_str(), -1);
    std::string out = e ? e : "";
    G.g_free(e);
    return out;
}

void* button_row(void* box, void* window, void** close) {
    void* row = G.gtk_box_new(kHorizontal, 8);
    G.gtk_widget_set_margin_top(row, 10);
    void* b = G.gtk_button_new_with_label(i18n::T("btn.close"));
    connect(b, "clicked", on_close, window);
    G.gtk_box_pack_end(row, b, 0, 0, 0);
    G.gtk_box_pack_end(box, row, 0, 0, 0);
    if (close) *close = b;
    return row;
}

void on_clicked(void* button, std::function<void()> fn) {
    connect(button, "clicked", run_closure, new std::function<void()>(std::move(fn)), free_closure);
}

void present_new(void* window, void* focus, int x, int y) {
    G.gtk_widget_show_all(window);
    if (x >= 0) {
        G.gtk_window_move(window, x, y);
    } else if (g_aw >= 1) {
        int w = 0, h = 0;
        G.gtk_window_get_size(window, &w, &h);
        G.gtk_window_move(window, g_ax + (g_aw - w) / 2, g_ay + (g_ah - h) / 2);
    }
    if (focus) G.gtk_widget_grab_focus(focus);
    G.gtk_window_present(window);
}

void destroy(void** slot) {
    void* w = *slot;
    *slot = nullptr;
    if (w) G.gtk_widget_destroy(w);
}

}  // namespace dialogs::gtk

namespace dialogs {

using namespace gtk;

void set_anchor(int x, int y, int w, int h) {
    g_ax = x;
    g_ay = y;
    g_aw = w;
    g_ah = h;
}

void pump() {
    if (!ready()) return;
    for (int i = 0; i < kMaxEventsPerPump && G.gtk_events_pending(); ++i) G.gtk_main_iteration_do(0);
    rebuild_settings_if_due();
}

bool any_open() { return g_settings || g_about || g_licenses || g_ask || g_snap || g_chooser; }

void close_all() {
    if (!ready()) return;
    // Callbacks go first: nothing that closes below may answer on their behalf.
    g_ask_done = nullptr;
    g_chooser_done = nullptr;
    forget_settings();
    destroy(&g_ask);
    destroy(&g_chooser);
    destroy(&g_snap);
    destroy(&g_licenses);
    destroy(&g_about);
    destroy(&g_settings);
    g_hooks = SettingsHooks{};
    g_snap_help = SnapHelp{};
    // Lets the X server see the windows go before the program carries on or ends.
    for (int i = 0; i < kMaxEventsPerPump && G.gtk_events_pending(); ++i) G.gtk_main_iteration_do(0);
}

}  // namespace dialogs
