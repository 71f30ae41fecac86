// Loads GTK the way the program does and prints what happened: whether the
// dialogs are available, whether libgtk-3.so.0 got loaded at all, how many
// show functions claimed a window, whether the archive question answered,
// and the log lines. Driven by the dialogs' unit test.
#include <dlfcn.h>

#include <cstdio>

#include "dialogs/dialogs.h"
#include "store/logger.h"

int main() {
    const bool first = dialogs::available();
    const bool second = dialogs::available();
    bool answered = false;
    int shown = 0;
    dialogs::SettingsHooks hooks;
    hooks.state = [] { return dialogs::SettingsState{}; };
    shown += dialogs::show_settings(hooks);
    shown += dialogs::show_about(dialogs::AboutInfo{});
    shown += dialogs::show_licenses("text");
    shown += dialogs::ask_archive("/tmp/x.zip", [&](int) { answered = true; });
    shown += dialogs::show_snap_help(dialogs::SnapHelp{});
    dialogs::pump();
    dialogs::close_all();
    const bool loaded = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr;
    std::printf("available %d %d\nloaded %d\nshown %d\nanswered %d\n", first, second, loaded, shown, answered);
    for (const std::string& l : logger::tail(50)) std::printf("log %s\n", l.c_str());
    return 0;
}
