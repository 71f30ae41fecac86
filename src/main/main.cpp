// Hoppelkiste's entry point: locale, the informational options, the
// non-interactive modes, and otherwise the hand-over to the run loop.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

#include <SDL3/SDL.h>
#include <string>
#include <vector>

#include "app/instance.h"
#include "app/start.h"
#include "draw/text.h"
#include "i18n/i18n.h"
#include "main/cli.h"
#include "selftest/render_tools.h"
#include "selftest/selftest.h"
#include "sfx/sfx.h"
#include "store/logger.h"
#include "store/paths.h"
#include "store/settings.h"

namespace {

void prepare_locale() {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    if (!utf8) {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (std::setlocale(LC_CTYPE, name)) break;
    }
    std::setlocale(LC_NUMERIC, "C");
}

void choose_language() {
    Settings settings;
    settings::load(&settings);
    i18n::set_language(!settings.language.empty() ? settings.language : paths::system_language());
}

// The commands that need neither the translations nor the window: the
// version, the help, the self-test and the renderers. True when `first`
// was one of them, with its exit code in *rc.
bool tool_command(const std::string& first, int argc, char** argv, int* rc) {
    if (first == "--version") {
        cli::print_version();
        *rc = 0;
    } else if (first == "--help" || first == "-h") {
        cli::print_help();
        *rc = 0;
    } else if (first == "--selftest") {
        *rc = selftest::selftest_main();
    } else if (first == "--render-pet" && argc > 3) {
        text::init();
        *rc = selftest::render_pet(argv[2], std::atoi(argv[3]));
    } else if (first == "--render-icon" && argc > 3) {
        text::init();
        *rc = selftest::render_icon(argv[2], std::atoi(argv[3]));
    } else if (first == "--render-sounds" && argc > 2) {
        std::string why;
        *rc = 0;
        if (sfx::render_all(argv[2], &why) != 0) {
            std::fprintf(stderr, "Fehler: Klaenge nicht geschrieben: %s\n", why.c_str());
            *rc = 1;
        }
    } else if (first == "--render-figures" && argc > 2) {
        text::init();
        *rc = selftest::render_figures(argv[2]);
    } else {
        return false;
    }
    return true;
}

// The program, its libraries and SDL, at the top of the log.
void log_versions() {
    logger::info(std::string(HOKI_NAME) + " " + HOKI_VERSION + " Build " + HOKI_BUILD + " (" +
                 paths::package_kind() + ")");
    logger::info(packer::library_versions());
    const int sdl = SDL_GetVersion();
    logger::info("SDL " + std::to_string(SDL_VERSIONNUM_MAJOR(sdl)) + "." + std::to_string(SDL_VERSIONNUM_MINOR(sdl)) +
                 "." + std::to_string(SDL_VERSIONNUM_MICRO(sdl)));
}

// The interactive program, unless one runs already in this session: then
// the request is handed over to it.
int run_window(const std::string& first, int argc, char** argv) {
    // One program per session: a start while another runs hands its request
    // over and ends, before it could touch the log or the settings.
    const app::Start start = app::make_start(argc, argv);
    const instance::Claim claim = instance::claim(paths::config_dir(), start);
    if (claim == instance::Claim::HandedOver) return 0;
    logger::init(paths::config_dir(), HOKI_NAME);
    if (claim == instance::Claim::Alone) logger::warn("Laufendes Programm antwortet nicht, starte trotzdem");
    log_versions();

    if (!text::init()) {
        logger::error("Schriften nicht ladbar");
        logger::shutdown();
        return 1;
    }
    text::set_language(i18n::language());
    logger::info("Start: " + first + " (" + std::to_string(start.files.size()) + " Eintraege)");
    const int rc = app::run(start, selftest::render_bunny_rgba);
    instance::release();
    text::shutdown();
    logger::shutdown();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    prepare_locale();

    const std::string first = argc > 1 ? argv[1] : "";
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) rest.emplace_back(argv[i]);

    int rc = 0;
    if (tool_command(first, argc, argv, &rc)) return rc;

    choose_language();

    if (first == "--pack") return cli::run_pack(rest);
    if (first == "--integrate") return cli::run_integration(true);
    if (first == "--unintegrate") return cli::run_integration(false);
    if (first == "--unpack") return cli::run_unpack(rest);
    return run_window(first, argc, argv);
}
