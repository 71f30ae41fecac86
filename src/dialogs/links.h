// Opening web and mail links with the desktop's default handler.
#pragma once

#include <string>

namespace dialogs {

// Opens `url` in the user's browser (logged; with HOKI_NO_BROWSER set only
// logged, for tests).
void open_link(const std::string& url);

}  // namespace dialogs
