/*
 * Parses the --unpack arguments into an UnpackRequest and runs the unpacker, with the same signal
 * handling as packing. A --charset name is checked while parsing; without one, HOKI_ZIP_CHARSET is
 * checked before anything is extracted, and an unknown name ends with exit code 2 either way.
 * Skipped entries still give exit code 1 after the success line.
 */
#include <cstdio>
#include <cstdlib>

#include "main/cli.h"
#include "packer/unpack.h"
#include "packer/zip/charset.h"

namespace cli {

UnpackRequest parse_unpack(const std::vector<std::string>& args) {
    UnpackRequest req;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // After "--", arguments are positional even when they start with a dash.
        const bool option = !options_end && a.size() > 1 && a[0] == '-';
        if (option && a == "--password") {
            // An empty value counts as missing, as does a following "--" word.
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0) {
                req.misuse = "--password braucht einen Wert";
                return req;
            }
            req.password = args[++i];
        } else if (option && a == "--charset") {
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0) {
                req.misuse = "--charset braucht einen Wert";
                return req;
            }
            req.charset = args[++i];
            if (!packer::zip::known_charset(req.charset)) {
                req.misuse = "unbekannter Zeichensatz: " + req.charset;
                return req;
            }
        } else if (option && a == "--") {
            options_end = true;
        } else if (option) {
            req.misuse = "unbekannte Option: " + a;
            return req;
        } else if (req.archive.empty()) {
            req.archive = a;
        } else if (req.target.empty()) {
            // Positionals beyond the second are ignored without a message.
            req.target = a;
        }
    }
    return req;
}

int run_unpack(const std::vector<std::string>& args) {
    const UnpackRequest req = parse_unpack(args);
    if (!req.misuse.empty()) {
        std::fprintf(stderr, "Fehler: %s (Hilfe: --help)\n", req.misuse.c_str());
        return 2;
    }
    if (req.archive.empty() || req.target.empty()) {
        print_help();
        return 2;
    }
    const char* env = std::getenv("HOKI_ZIP_CHARSET");
    // Checked only when no --charset was given and the variable is set and non-empty.
    if (req.charset.empty() && env && *env && !packer::zip::known_charset(env)) {
        std::fprintf(stderr, "Fehler: unbekannter Zeichensatz in HOKI_ZIP_CHARSET: %s (Hilfe: --help)\n", env);
        return 2;
    }
    packer::zip::set_charset_override(req.charset);
    packer::Progress progress;
    catch_signals(&progress);
    const packer::Result r = packer::unpack(req.archive, req.target, req.password, &progress, nullptr);
    catch_signals(nullptr);
    if (const int signal = caught_signal()) {
        std::fprintf(stderr, "Abgebrochen (Signal %d)%s\n", signal,
                     r.ok ? ", alles ist entpackt" : "");
        return 128 + signal;
    }
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", failure_line(r).c_str());
        return 1;
    }
    std::printf("%s: %d Eintraege\n", r.path.c_str(), r.entries);
    // Exit code 1 although the summary went to stdout, so scripts see that not every entry was
    // written.
    if (r.skipped > 0) {
        // The rest is extracted, but not everything the archive holds.
        std::fprintf(stderr, "%s\n", skipped_line(r).c_str());
        return 1;
    }
    return 0;
}

}  // namespace cli
