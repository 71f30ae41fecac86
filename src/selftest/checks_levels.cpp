/*
 * Checks xp::level_of at fixed points: 49 still gives level 1, 50 gives 2, 15073800 first gives
 * 777, and the largest uint64 gives the cap 99999.
 */
#include "selftest/checks_levels.h"

#include <cstdint>
#include <limits>

#include "app/tasks.h"
#include "selftest/check.h"

namespace selftest {

void run_level_checks() {
    const bool ok = xp::level_of(0) == 1 && xp::level_of(49) == 1 && xp::level_of(50) == 2 &&
                    xp::level_of(15073799) == 776 && xp::level_of(15073800) == 777 &&
                    xp::level_of(std::numeric_limits<std::uint64_t>::max()) == 99999;
    check(ok, "Level-Kurve (1, 2, 777, Obergrenze 99999)");
}

}  // namespace selftest
