// Links from the About window go to the desktop's default handler via SDL.
#include "dialogs/links.h"

#include <SDL3/SDL.h>

#include <cstdlib>

#include "store/logger.h"

namespace dialogs {

void open_link(const std::string& url) {
    if (std::getenv("HOKI_NO_BROWSER")) {
        logger::info("Link (Test, nicht geoeffnet): " + url);
        return;
    }
    logger::info("Link: " + url);
    if (!SDL_OpenURL(url.c_str())) logger::warn(std::string("Link nicht geoeffnet: ") + SDL_GetError());
}

}  // namespace dialogs
