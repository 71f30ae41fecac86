// Loads GTK the way the program does and reports what happened.
//
// Without arguments: whether the dialogs are available, whether
// libgtk-3.so.0 got loaded at all, how many show functions claimed a window,
// whether the archive question answered, and the log lines.
//
// With "live <language>": the windows on a real display, one at a time, as
// commands read from standard input ask for them ("about", "licenses",
// "settings", "snap", "ask-twice", "close-all", "quit"). Every call the
// windows make back is printed, so a test driving them with the keyboard can
// see what reached the program.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "dialogs/dialogs.h"
#include "i18n/i18n.h"
#include "selftest/render_tools.h"
#include "store/logger.h"

namespace {

int load_only() {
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

void say(const std::string& s) {
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
}

dialogs::SettingsState g_st;

dialogs::SettingsHooks hooks() {
    dialogs::SettingsHooks h;
    h.state = [] { return g_st; };
    h.language = [](const std::string& code) {
        g_st.language = code;
        i18n::set_language(code.empty() ? "en" : code);
        say("language " + code);
    };
    h.pet_scale = [](int n) { g_st.pet_scale = n; say("pet_scale " + std::to_string(n)); };
    h.font_pct = [](int n) { g_st.font_pct = n; say("font_pct " + std::to_string(n)); };
    h.sound = [](bool on) { g_st.sound = on; say("sound " + std::to_string(on)); };
    h.pet_on_top = [](bool on) { g_st.pet_on_top = on; say("pet_on_top " + std::to_string(on)); };
    // Refused, as when writing the entry fails: the box must show it.
    h.autostart = [](bool on) { say("autostart " + std::to_string(on) + " refused"); };
    h.integrate = [](bool on) { g_st.integrated = on; say("integrate " + std::to_string(on)); };
    h.trash_sources = [](bool on) { g_st.trash_sources = on; say("trash_sources " + std::to_string(on)); };
    return h;
}

void command(const std::string& c) {
    if (c == "about") {
        dialogs::AboutInfo info;
        info.icon_rgba = selftest::render_bunny_rgba(128);
        info.icon_w = info.icon_h = 128;
        info.cores = 2;
        info.licenses = "Licence text\nline 2\n";
        say(std::string("about ") + (dialogs::show_about(info) ? "shown" : "failed"));
    } else if (c == "licenses") {
        say(std::string("licenses ") + (dialogs::show_licenses("Licence text\nline 2\n") ? "shown" : "failed"));
    } else if (c == "settings") {
        say(std::string("settings ") + (dialogs::show_settings(hooks()) ? "shown" : "failed"));
    } else if (c == "snap") {
        dialogs::SnapHelp h;
        h.commands = {"sudo snap connect hoppelkiste:removable-media"};
        h.offer_dont_show = true;
        h.copy = [](const std::string& cmd) { say("copy " + cmd); };
        h.dont_show = [](bool on) { say("dont_show " + std::to_string(on)); };
        say(std::string("snap ") + (dialogs::show_snap_help(h) ? "shown" : "failed"));
    } else if (c == "ask-twice") {
        // The first question is replaced before it is answered; its callback
        // owns state that is gone by then and must never run.
        auto* first = new std::string("first");
        dialogs::ask_archive("/data/first.zip", [first](int a) { say("answer " + *first + " " + std::to_string(a)); });
        delete first;
        dialogs::ask_archive("/data/second.zip", [](int a) { say("answer second " + std::to_string(a)); });
        say("asked");
    } else if (c == "close-all") {
        dialogs::close_all();
        say("closed");
    }
}

int live(const std::string& lang) {
    i18n::set_language(lang);
    g_st.language = lang;
    g_st.can_integrate = false;
    if (!dialogs::available()) {
        say("no gtk");
        return 2;
    }
    dialogs::set_anchor(0, 0, 1280, 800);
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    std::string pending;
    for (;;) {
        char buf[256];
        const ssize_t n = read(0, buf, sizeof buf);
        if (n == 0) return 0;
        if (n > 0) pending.append(buf, static_cast<size_t>(n));
        for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
            const std::string c = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (c == "quit") return 0;
            command(c);
        }
        dialogs::pump();
        static bool was_open = false;
        if (was_open != dialogs::any_open()) {
            was_open = !was_open;
            say(was_open ? "open" : "none open");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "live") return live(argv[2]);
    return load_only();
}
