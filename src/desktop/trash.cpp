// Placeholder until GIO's trash is wired up: nothing may be moved.
#include "desktop/trash.h"

namespace trash {

bool allowed(const std::string&) { return false; }

bool move(const std::string&, std::string* error) {
    if (error) *error = "GIO nicht vorhanden";
    return false;
}

}  // namespace trash
