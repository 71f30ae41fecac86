// Loading GTK 3 at run time. The program does not link against it: without
// GTK, with HOKI_NO_GTK set, with a symbol missing or without a display the
// native windows are simply not available and the callers draw their own.
#include <dlfcn.h>

#include <clocale>
#include <cstdlib>

#include "dialogs/gtk.h"
#include "store/logger.h"

namespace dialogs::gtk {

Functions G;

namespace {

// 0 not tried yet, 1 ready, -1 unusable for the rest of the process.
int g_state = 0;

// Stores the address of `name` in `member`; a missing one is logged. True when found.
template <typename Fn>
bool sym(void* lib, const char* name, Fn& member) {
    member = reinterpret_cast<Fn>(dlsym(lib, name));
    if (!member) logger::warn(std::string("GTK: Symbol fehlt: ") + name);
    return member != nullptr;
}

}  // namespace

bool ready() { return g_state > 0; }

bool load() {
    if (g_state != 0) return g_state > 0;
    g_state = -1;
    if (std::getenv("HOKI_NO_GTK")) return false;
    // Never closed: GLib's type system cannot be unloaded.
    void* lib = dlopen("libgtk-3.so.0", RTLD_NOW);
    if (!lib) {
        logger::info("GTK 3 nicht vorhanden — Dialoge werden gezeichnet");
        return false;
    }
    bool all = true;
    // Every name is looked up, so that the log lists every missing one.
#define HOKI_GTK_RESOLVE(name, result, args) all = sym(lib, #name, G.name) && all;
    HOKI_GTK_FUNCTIONS(HOKI_GTK_RESOLVE)
#undef HOKI_GTK_RESOLVE
    if (!all) return false;
    G.gtk_widget_set_default_direction =
        reinterpret_cast<void (*)(int)>(dlsym(lib, "gtk_widget_set_default_direction"));
    G.gtk_widget_set_direction = reinterpret_cast<void (*)(void*, int)>(dlsym(lib, "gtk_widget_set_direction"));
    G.g_object_unref = reinterpret_cast<void (*)(void*)>(dlsym(lib, "g_object_unref"));
    G.gdk_event_get_keyval =
        reinterpret_cast<int (*)(const void*, unsigned*)>(dlsym(lib, "gdk_event_get_keyval"));
    G.g_set_prgname("hoppelkiste");
    // GDK_BACKEND was set at start-up, while this was the only thread.
    if (!G.gtk_init_check(nullptr, nullptr)) {
        logger::warn("GTK: keine Anzeige — Dialoge werden gezeichnet");
        return false;
    }
    // GTK sets the locale from the environment; numbers keep their '.'.
    std::setlocale(LC_NUMERIC, "C");
    g_state = 1;
    logger::info("Dialoge: GTK 3");
    return true;
}

}  // namespace dialogs::gtk

namespace dialogs {

bool available() { return gtk::load(); }

}  // namespace dialogs
