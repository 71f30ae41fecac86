#include "desktop/integration.h"

namespace integration {

// The menu files are not part of this build yet: nothing is written.
Report install(const std::string&, const std::string&) {
    Report r;
    r.error = "Dateimanager-Menues sind in diesem Build noch nicht enthalten.";
    return r;
}

Report uninstall(const std::string&) {
    Report r;
    r.error = "Dateimanager-Menues sind in diesem Build noch nicht enthalten.";
    return r;
}

}  // namespace integration
