// Test helper: sets fields of the sealed settings file in the configuration
// folder ($XDG_CONFIG_HOME/Hoppelkiste) the way the program itself would, so
// end-to-end tests can start the windows with a chosen setting.
//   hoki_settings_tool key=value …
//   hoki_settings_tool --print      (the stored settings as key=value lines)
#include <cstdio>
#include <string>

#include "store/settings.h"

int main(int argc, char** argv) {
    Settings s;
    settings::load(&s);
    if (argc == 2 && std::string(argv[1]) == "--print") {
        std::fputs(settings::serialize(s).c_str(), stdout);
        return 0;
    }
    std::string text;
    for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";
    Settings changed = s;
    settings::parse(text, &changed);
    if (argc > 1 && changed == s) {
        std::fprintf(stderr, "no setting changed: %s\n", text.c_str());
        return 2;
    }
    if (!settings::save(changed)) {
        std::fprintf(stderr, "settings not saved\n");
        return 1;
    }
    return 0;
}
