/*
 * Registers or removes the desktop integration through the integration module, lists each file its
 * report names, and turns the report into exit code 0 with a German count or 1 with an error on
 * stderr.
 */
#include <cstdio>

#include "desktop/integration.h"
#include "main/cli.h"

namespace cli {

int run_integration(bool install) {
    const integration::Report report = install ? integration::install("", "") : integration::uninstall("");
    for (const auto& f : report.files) std::printf("  %s\n", f.c_str());
    if (report.ok) {
        std::printf("%s: %zu Dateien\n", install ? "Eingetragen" : "Entfernt", report.files.size());
        return 0;
    }
    // The error "sandbox" gets its own explanation; any other error text is printed as it stands.
    if (report.error == "sandbox")
        std::fprintf(stderr, "In Snap/Flatpak nicht moeglich (kein Zugriff auf die Dateimanager).\n");
    else
        std::fprintf(stderr, "%s\n", report.error.c_str());
    return 1;
}

}  // namespace cli
