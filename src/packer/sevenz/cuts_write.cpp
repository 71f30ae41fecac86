// Planning the 7z writer's blocks around the files.
#include "packer/sevenz/cuts_write.h"

#include <algorithm>

namespace packer::sevenz {

// Example: totals {100}, most 30, least 10, whole 0, workers 3: ceil(100 / 30) gives 4 blocks; 4 %
// 3 is 1, so the folder takes a 5th (20-byte blocks), then a 6th (16-byte), and 6 divides by 3.
std::vector<std::uint64_t> block_counts(const std::vector<std::uint64_t>& totals, std::uint64_t most,
                                        std::uint64_t least, std::uint64_t whole, int workers) {
    std::vector<std::uint64_t> counts(totals.size(), 0);
    if (most == 0) return counts;
    const std::uint64_t w = static_cast<std::uint64_t>(std::max(1, workers));
    std::uint64_t all = 0;
    for (std::uint64_t t : totals) all += t;
    std::vector<bool> kept(totals.size(), false);
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < totals.size(); ++i) {
        // A kept folder stays one block: the loop below never gives it more.
        kept[i] = totals[i] > most && totals[i] <= whole && totals[i] <= all / w;
        // Ceiling division; an empty folder gets 0 blocks and is never picked.
        counts[i] = kept[i] ? 1 : (totals[i] + most - 1) / most;
        n += counts[i];
    }
    while (n % w != 0) {
        // The folder whose blocks are largest gives one more, if that keeps
        // its blocks at `least` or more.
        std::size_t pick = totals.size();
        std::uint64_t largest = 0;
        for (std::size_t i = 0; i < totals.size(); ++i) {
            if (counts[i] == 0 || kept[i]) continue;
            const std::uint64_t block = totals[i] / counts[i];
            if (block > largest && totals[i] / (counts[i] + 1) >= least) pick = i, largest = block;
        }
        // No folder can take another block without going under `least`, so the sum stays
        // indivisible.
        if (pick == totals.size()) break;
        ++counts[pick];
        ++n;
    }
    return counts;
}

// Example: sizes {70, 80}, count 2: total 150, reach 9, ideal 75; the file start at 70 lies 5
// away, so the cuts are {70}.
std::vector<std::uint64_t> plan_cuts(const std::vector<std::uint64_t>& sizes, std::uint64_t count) {
    std::uint64_t total = 0;
    for (std::uint64_t s : sizes) total += s;
    if (count <= 1 || total == 0) return {};
    // Starts of files, ascending.
    std::vector<std::uint64_t> starts;
    starts.reserve(sizes.size());
    std::uint64_t at = 0;
    for (std::uint64_t s : sizes) {
        if (at > 0) starts.push_back(at);
        at += s;
    }
    const std::uint64_t reach = total / count / 8;
    std::vector<std::uint64_t> cuts;
    for (std::uint64_t i = 1; i < count; ++i) {
        // floor(total * i / count) without forming the product: total 10, count 3, i 2 gives 3 * 2
        // + 1 * 2 / 3 = 6.
        const std::uint64_t ideal = total / count * i + total % count * i / count;
        std::uint64_t cut = ideal, best = reach + 1;
        const auto it = std::lower_bound(starts.begin(), starts.end(), ideal);
        if (it != starts.end() && *it - ideal < best) best = *it - ideal, cut = *it;
        if (it != starts.begin() && ideal - *(it - 1) < best) best = ideal - *(it - 1), cut = *(it - 1);
        if (best > reach) cut = ideal;
        // Keeps the cuts strictly ascending and inside the data when two ideal points snap to the
        // same start.
        if (cut > 0 && cut < total && (cuts.empty() || cut > cuts.back())) cuts.push_back(cut);
    }
    return cuts;
}

}  // namespace packer::sevenz
