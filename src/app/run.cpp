#include <cstdio>

#include "app/start.h"

namespace app {

// The windowed program is not part of this build yet.
int run(const Start&) {
    std::fprintf(stderr, "Die Fensteroberflaeche ist in diesem Build noch nicht enthalten.\n");
    return 1;
}

}  // namespace app
