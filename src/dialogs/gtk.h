// Inside the dialogs module: the loaded GTK functions, the open windows and
// the small building blocks every window uses. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "dialogs/gtk_names.h"

namespace dialogs::gtk {

// GTK's enumeration values the windows use.
enum : int {
    kWindowToplevel = 0,
    kWinPosCenter = 1,
    kHorizontal = 0,
    kVertical = 1,
    kJustifyLeft = 0,
    kJustifyCenter = 2,
    kAlignFill = 0,
    kAlignStart = 1,
    kAlignEnd = 2,
    kPosBottom = 3,
    kPolicyAutomatic = 1,
    kMessageQuestion = 2,
    kButtonsNone = 0,
    kColorspaceRgb = 0,
    kTextDirLtr = 1,
    kTextDirRtl = 2,
    kChooserOpen = 0,
    kChooserSave = 1,
    kChooserFolder = 2,
    kResponseAccept = -3,
    kResponseCancel = -6,
};

struct Functions {
#define HOKI_GTK_MEMBER(name, result, args) result(*name) args = nullptr;
    HOKI_GTK_FUNCTIONS(HOKI_GTK_MEMBER)
#undef HOKI_GTK_MEMBER
    // Not needed to show anything; used when present.
    void (*gtk_widget_set_default_direction)(int) = nullptr;
    void (*gtk_widget_set_direction)(void*, int) = nullptr;
    void (*g_object_unref)(void*) = nullptr;
    // Reads a key event's key (for Escape closing a window).
    int (*gdk_event_get_keyval)(const void*, unsigned*) = nullptr;
};

// The resolved functions; valid while load() is true.
extern Functions G;

// Loads GTK once per process; true when it is ready.
bool load();
// True when GTK has been loaded successfully (never loads it).
bool ready();

// Connects `handler` (any GTK signal handler) to `signal` of `object`;
// `notify`, when given, frees `data` once the connection goes.
template <typename Handler>
unsigned long connect(void* object, const char* signal, Handler handler, void* data,
                      void (*notify)(void*, void*) = nullptr) {
    return G.g_signal_connect_data(object, signal, reinterpret_cast<void (*)()>(handler), data, notify, 0);
}

// The licence text last handed to show_about or show_licenses.
extern std::string g_license_text;
// The open window of each kind, or null.
extern void* g_settings;
extern void* g_about;
extern void* g_licenses;
extern void* g_ask;
extern void* g_snap;
extern void* g_chooser;
// The pending answer of the archive question.
extern std::function<void(int)> g_ask_done;
// The pending answer of the file chooser.
extern std::function<void(std::vector<std::string>)> g_chooser_done;
// What the open snap help window shows.
extern SnapHelp g_snap_help;
// The settings window's callbacks.
extern SettingsHooks g_hooks;

// A toplevel window centred by GTK, kept above, stored in `slot`; the slot
// goes back to null when the window is destroyed. Widgets created from here
// on follow the current language's direction.
void* new_window(const char* title, void** slot);
// Keeps `slot` pointing at `window` until the window is destroyed.
void track(void* window, void** slot);
// Sets the direction of widgets created from now on by the current language.
void follow_language_direction();
// A centred, wrapped label with `markup` packed into `box`; its links go to
// the desktop's handler.
void* line(void* box, const std::string& markup, bool dim);
// `text` with the markup characters escaped.
std::string esc(const std::string& text);
// A horizontal row with a Close button at its end, packed at the end of
// `box`; returns the row. The Close button is stored in `*close`.
void* button_row(void* box, void* window, void** close);
// Calls `fn` when `button` is clicked; `fn` lives as long as the button.
void on_clicked(void* button, std::function<void()> fn);
// Shows the window, centres it over the anchor (or moves it to x, y when
// x >= 0), focuses `focus` and brings the window to the front.
void present_new(void* window, void* focus, int x = -1, int y = -1);
// Destroys `*slot`'s window, if any; the slot is null afterwards.
void destroy(void** slot);

// Settings window parts (settings_window.cpp).
void rebuild_settings_if_due();
void forget_settings();

}  // namespace dialogs::gtk
