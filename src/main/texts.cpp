/*
 * Prints the version line with the packer's library versions and the German usage text, both to
 * stdout.
 */
#include <cstdio>

#include "main/cli.h"
#include "packer/formats.h"

namespace cli {

// Name, version and build come from the HOKI_ macros; the second line is whatever
// packer::library_versions() returns.
void print_version() {
    std::printf("%s %s (Build %s)\n%s\n", HOKI_NAME, HOKI_VERSION, HOKI_BUILD,
                packer::library_versions().c_str());
}

// HOKI_NAME fills two slots, the heading and the first usage line, hence four arguments for four
// %s. The options listed here are written out by hand and must match what main and the pack and
// unpack parsers accept.
void print_help() {
    std::printf(
        "%s %s (Build %s)\n\n"
        "  %s [Datei|Ordner …]              Hase auf dem Desktop; mit Dateien: Archiv ansehen bzw. Packen-Ansicht\n"
        "  --open <archiv>                    Inhalt zeigen (Hier entpacken / Entpacken nach …)\n"
        "  --pack-dialog <eingabe>…           Packen mit … (Format waehlen, dann packen)\n"
        "  --extract-here <archiv>…           jedes Archiv neben sich entpacken\n"
        "  --extract-to <archiv>…             Zielordner waehlen, dann entpacken\n"
        "  --integrate | --unintegrate        Kontextmenue der Dateimanager ein-/austragen\n"
        "  --pack <ziel> <eingabe>… [--format zip|7z|tar.gz|tar.xz|tar.zst|tar.bz2|tar.lz4|tar]\n"
        "                            [--strength 0|1|2] [--password <pw>] [--split <MB>]\n"
        "  --unpack <archiv> <zielordner> [--password <pw>] [--charset <codepage>]\n"
        "                            --charset: Codepage der ZIP-Namen ohne UTF-8-Kennzeichen (CP866, CP932 …);\n"
        "                            sonst HOKI_ZIP_CHARSET, sonst geschaetzt\n"
        "  --selftest                         packt und entpackt jedes Format und vergleicht\n"
        "  --version\n",
        HOKI_NAME, HOKI_VERSION, HOKI_BUILD, HOKI_NAME);
}

}  // namespace cli
