// This build shows no native windows: every request answers false, so the
// main window draws its own About, licence, language and archive overlays.
#include "dialogs/dialogs.h"

namespace dialogs {

bool show_settings(const SettingsHooks&) { return false; }
bool show_about(const AboutInfo&) { return false; }
bool show_licenses(const std::string&) { return false; }
bool ask_archive(const std::string&, const std::function<void(int)>&) { return false; }
bool show_snap_help(const SnapHelp&) { return false; }

}  // namespace dialogs
