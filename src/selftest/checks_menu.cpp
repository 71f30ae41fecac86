/*
 * Installs the desktop integration for a program path with a blank in it below scratch/home,
 * inspects two of the written files, then uninstalls; install and uninstall must each report ten
 * files.
 */
#include "selftest/checks_menu.h"

#include "desktop/integration.h"
#include "selftest/check.h"
#include "selftest/fixtures.h"

namespace selftest {

void run_menu_checks(const std::string& scratch) {
    const std::string home = scratch + "/home";
    const std::string share = home + "/.local/share";
    // The blank in the path is what the next two checks look at: the Caja extension must hold it
    // in single quotes and the Exec line in double quotes.
    const integration::Report in = integration::install("/opt/Test Pfad/Hoppelkiste", home);
    check(in.ok && in.files.size() == 10,
          "Kontextmenue eintragen (" + std::to_string(in.files.size()) + " Dateien)" +
              (in.error.empty() ? "" : " " + in.error));

    const std::string caja = read_file(share + "/caja-python/extensions/hoppelkiste.py");
    check(caja.find("'/opt/Test Pfad/Hoppelkiste'") != std::string::npos &&
              caja.find("--extract-here") != std::string::npos,
          "Caja-Erweiterung mit Programmpfad und Hier-entpacken");

    const std::string open = read_file(share + "/applications/hoppelkiste-open.desktop");
    check(open.find("\nExec=\"/opt/Test Pfad/Hoppelkiste\" --open %f\n") != std::string::npos &&
              open.find("\nNoDisplay=true\n") != std::string::npos,
          "Oeffnen-mit: Exec in Anfuehrungszeichen, kein Startmenue-Eintrag");

    // Runs last, so the files removed are the ones written above; any count other than ten fails.
    const integration::Report out = integration::uninstall(home);
    check(out.ok && out.files.size() == 10,
          "Kontextmenue austragen (" + std::to_string(out.files.size()) + " Dateien)");
}

}  // namespace selftest
