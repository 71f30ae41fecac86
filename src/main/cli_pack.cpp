/*
 * Turns the arguments after --pack into a PackRequest, runs the packer with a cancel flag that
 * signals can set, and prints the result. parse_pack reads options and positionals in one pass and
 * stops at the first problem, leaving it in bad_format or misuse. run_pack checks those before the
 * paths, so a bad argument ends with exit code 2 ahead of the help text. The format falls back to
 * the target's extension only after every argument has been read.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "main/cli.h"
#include "packer/pack.h"

namespace cli {

namespace {

// A lone "-" is not an option, so it can stand as a path.
bool is_option(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

}  // namespace

bool parse_split(const std::string& text, std::uint64_t* bytes) {
    // Digits and one decimal point, optionally an exponent: no sign, no
    // spaces, no hex, inf or nan that strtod would also take.
    if (text.empty() || text.find_first_not_of("0123456789.eE+") != std::string::npos) return false;
    // A leading dot needs something after it: "." alone is refused, ".5" goes on to strtod, and a
    // leading "e" or "+" is refused here.
    if (text[0] < '0' || text[0] > '9') {
        if (text[0] != '.' || text.size() < 2) return false;
    }
    char* end = nullptr;
    const double mb = std::strtod(text.c_str(), &end);
    // strtod must take the whole text: with "1e" or "1.2.3" it stops early and the value is
    // refused.
    if (end != text.c_str() + text.size() || !std::isfinite(mb) || mb < 0) return false;
    // Decimal megabytes: "2.5" gives 2 500 000 bytes; the cast below drops any fraction of a byte.
    const double value = mb * 1000.0 * 1000.0;
    // Written negated so that an infinity from an overflowing product is refused too; 2^64 is the
    // first value a uint64_t cannot hold.
    if (!(value < 18446744073709551616.0)) return false;
    if (bytes) *bytes = static_cast<std::uint64_t>(value);
    return true;
}

PackRequest parse_pack(const std::vector<std::string>& args) {
    PackRequest req;
    const std::size_t n = args.size();
    bool options_end = false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& a = args[i];
        // After "--" every argument is a path, even one that looks like an option.
        const bool takes_value = !options_end && (a == "--format" || a == "--strength" ||
                                                  a == "--password" || a == "--split");
        if (takes_value) {
            // A missing value must never be taken for a path, nor the next
            // option for the value: "--password" alone would otherwise give
            // an archive without encryption.
            if (i + 1 >= n || args[i + 1].rfind("--", 0) == 0 || (a == "--password" && args[i + 1].empty())) {
                req.misuse = a + " braucht einen Wert";
                return req;
            }
            const std::string& value = args[++i];
            if (a == "--format") {
                bool ok = false;
                req.options.format = packer::format_from_name(value, &ok);
                if (!ok) {
                    req.bad_format = value;
                    return req;
                }
                req.format_given = true;
            } else if (a == "--strength") {
                if (value != "0" && value != "1" && value != "2") {
                    req.misuse = "--strength erwartet 0, 1 oder 2, nicht \"" + value + "\"";
                    return req;
                }
                // The check above leaves a single digit, so this gives 0, 1 or 2.
                req.options.strength = value[0] - '0';
            } else if (a == "--password") {
                req.options.password = value;
            } else if (!parse_split(value, &req.options.split_bytes)) {
                req.misuse = "--split erwartet eine Groesse in MB (Zahl >= 0, 0 = nicht teilen), nicht \"" +
                             value + "\"";
                return req;
            }
        } else if (!options_end && a == "--") {
            options_end = true;
        } else if (!options_end && is_option(a)) {
            req.misuse = "unbekannte Option: " + a;
            return req;
        } else if (req.target.empty()) {
            req.target = a;
        } else {
            req.inputs.push_back(a);
        }
    }
    // Done after the loop so that --format counts wherever it appears; an empty target yields Zip,
    // and run_pack refuses it anyway.
    if (!req.format_given) req.options.format = format_for_target(req.target);
    return req;
}

packer::Format format_for_target(const std::string& target) {
    packer::Format found = packer::Format::Zip;
    // The first match other than .tar ends the scan; a .tar match is kept, but a later row may
    // still replace it.
    for (const auto& row : packer::kFormats) {
        const std::string_view ext = row.extension;
        // The name must be longer than the extension, so a target named just ".7z" falls back to
        // Zip.
        if (target.size() > ext.size() &&
            target.compare(target.size() - ext.size(), ext.size(), ext) == 0) {
            found = row.format;
            if (ext != ".tar") break;  // a later, longer match may still replace .tar
        }
    }
    return found;
}

int run_pack(const std::vector<std::string>& args) {
    const PackRequest req = parse_pack(args);
    // parse_pack returns at the first problem, so at most one of these two is set.
    if (!req.bad_format.empty()) {
        std::fprintf(stderr, "unbekanntes Format: %s\n", req.bad_format.c_str());
        return 2;
    }
    if (!req.misuse.empty()) {
        std::fprintf(stderr, "Fehler: %s (Hilfe: --help)\n", req.misuse.c_str());
        return 2;
    }
    if (req.target.empty() || req.inputs.empty()) {
        print_help();
        return 2;
    }
    packer::Progress progress;
    catch_signals(&progress);
    const packer::Result r = packer::pack(req.inputs, req.target, req.options, &progress);
    // The handler may reach progress only while it exists, so the pointer is cleared before
    // progress goes out of scope.
    catch_signals(nullptr);
    // A signal outranks the result; the exit code is 128 plus its number, e.g. 130 for SIGINT (2).
    if (const int signal = caught_signal()) {
        // Stopped and cleaned up, or (signal during the checksums) the
        // archive is complete and stays; either way the signal decides.
        std::fprintf(stderr, "Abgebrochen (Signal %d)%s\n", signal,
                     r.ok ? ", das Archiv ist vollstaendig geschrieben" : "");
        return 128 + signal;
    }
    if (!r.ok) {
        std::fprintf(stderr, "%s\n", failure_line(r).c_str());
        return 1;
    }
    std::string parts_suffix;
    // Only a split into more than one part mentions the count.
    if (r.parts.size() > 1) parts_suffix = ", " + std::to_string(r.parts.size()) + " Teile";
    std::printf("Pruefsummen: %.2f s\n", r.hash_seconds);
    std::printf("%s: %d Dateien, %llu -> %llu Bytes, %d Kerne%s\nMD5     %s\nSHA-256 %s\n",
                r.path.c_str(), r.files, static_cast<unsigned long long>(r.bytes_in),
                static_cast<unsigned long long>(r.bytes_out), r.threads, parts_suffix.c_str(),
                r.md5.c_str(), r.sha256.c_str());
    return 0;
}

}  // namespace cli
