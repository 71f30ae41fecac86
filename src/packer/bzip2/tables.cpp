// The Huffman stage of a bzip2 block: the coding tables chosen and refined
// over the block's groups of symbols, then the table count, the selectors,
// the code lengths and the coded symbols written.
#include "packer/bzip2/tables.h"

#include <cstring>
#include <vector>

#include "packer/bzip2/huff.h"

namespace packer::bzip2 {

namespace {

constexpr int kPasses = 4;
// A group's cost under all tables at once: 10 bits per table suffice, as a
// group costs at most 50 x 17 = 850 bits.
constexpr int kLaneBits = 10;

int table_count(std::size_t count) {
    if (count < 200) return 2;
    if (count < 600) return 3;
    if (count < 1200) return 4;
    if (count < 2400) return 5;
    return 6;
}

// Starting tables: each cheap for one band of symbols holding about an
// equal share of the block, dear for the rest.
void seed_tables(const MtfOutput& mtf, int tables, std::uint8_t len[][kMaxAlpha]) {
    std::size_t left = mtf.count;
    int from = 0;
    for (int t = 0; t < tables; ++t) {
        const std::size_t target = left / static_cast<std::size_t>(tables - t);
        std::size_t got = 0;
        int to = from;
        while (to < mtf.alpha && (got < target || to == from)) got += mtf.freq[to++];
        if (t == tables - 1) to = mtf.alpha;
        for (int s = 0; s < mtf.alpha; ++s) len[t][s] = (s >= from && s < to) ? 0 : 15;
        left -= got;
        from = to;
    }
}

// Symbols in group g of a block of count symbols (kGroupSize but for the last).
std::size_t group_length(std::size_t count, std::size_t g) {
    return count - g * kGroupSize < kGroupSize ? count - g * kGroupSize : kGroupSize;
}

// kPasses rounds of: each group picks the table that codes it shortest,
// then every table is rebuilt from the symbols of the groups that picked it.
void refine_tables(const std::uint16_t* symbols, const MtfOutput& mtf, int tables, std::uint8_t* selector,
                   std::uint8_t len[][kMaxAlpha]) {
    const int alpha = mtf.alpha;
    const std::size_t count = mtf.count;
    const std::size_t groups = (count + kGroupSize - 1) / kGroupSize;
    for (int pass = 0; pass < kPasses; ++pass) {
        std::uint64_t cost[kMaxAlpha];
        for (int s = 0; s < alpha; ++s) {
            std::uint64_t c = 0;
            for (int t = 0; t < tables; ++t) c |= std::uint64_t(len[t][s]) << (kLaneBits * t);
            cost[s] = c;
        }
        // Counts go to four copies in turn, so that a symbol seen twice in a
        // row does not wait for its own counter.
        std::uint32_t freq[kMaxTables][4][kMaxAlpha];
        std::memset(freq, 0, sizeof freq);
        for (std::size_t g = 0; g < groups; ++g) {
            const std::uint16_t* p = symbols + g * kGroupSize;
            const std::size_t m = group_length(count, g);
            std::uint64_t sum = 0;
            for (std::size_t i = 0; i < m; ++i) sum += cost[p[i]];
            int best = 0;
            unsigned best_cost = static_cast<unsigned>(sum & ((1u << kLaneBits) - 1));
            for (int t = 1; t < tables; ++t) {
                const auto c = static_cast<unsigned>((sum >> (kLaneBits * t)) & ((1u << kLaneBits) - 1));
                if (c < best_cost) {
                    best_cost = c;
                    best = t;
                }
            }
            selector[g] = static_cast<std::uint8_t>(best);
            std::uint32_t(*f)[kMaxAlpha] = freq[best];
            std::size_t i = 0;
            for (; i + 4 <= m; i += 4) {
                ++f[0][p[i]];
                ++f[1][p[i + 1]];
                ++f[2][p[i + 2]];
                ++f[3][p[i + 3]];
            }
            for (; i < m; ++i) ++f[0][p[i]];
        }
        for (int t = 0; t < tables; ++t)
            for (int s = 0; s < alpha; ++s) freq[t][0][s] += freq[t][1][s] + freq[t][2][s] + freq[t][3][s];
        for (int t = 0; t < tables; ++t) code_lengths(freq[t][0], alpha, kMaxCodeLength, len[t]);
    }
}

// The selectors, move-to-front coded, each a unary number.
void write_selectors(const std::vector<std::uint8_t>& selector, BitWriter& w) {
    std::uint8_t order[kMaxTables] = {0, 1, 2, 3, 4, 5};
    for (const std::uint8_t t : selector) {
        unsigned pos = 0;
        while (order[pos] != t) ++pos;
        for (unsigned k = pos; k > 0; --k) order[k] = order[k - 1];
        order[0] = t;
        w.put(pos + 1, (1u << (pos + 1)) - 2);
    }
}

// The code lengths: the first in 5 bits, then each as steps from the one
// before (10 = up, 11 = down, 0 = done).
void write_lengths(const std::uint8_t len[][kMaxAlpha], int tables, int alpha, BitWriter& w) {
    for (int t = 0; t < tables; ++t) {
        int cur = len[t][0];
        w.put(5, static_cast<std::uint32_t>(cur));
        for (int s = 0; s < alpha; ++s) {
            const int want = len[t][s];
            for (; cur < want; ++cur) w.put(2, 2);
            for (; cur > want; --cur) w.put(2, 3);
            w.put(1, 0);
        }
    }
}

}  // namespace

std::size_t coded_size_bound(std::size_t count) {
    const std::size_t groups = (count + kGroupSize - 1) / kGroupSize;
    // Selectors take up to 6 bits, each table up to 5 + 258 x 33 bits.
    return (18 + groups * 6 + kMaxTables * (5 + kMaxAlpha * 33) + count * kMaxCodeLength) / 8 + 16;
}

void write_coded(const std::uint16_t* symbols, const MtfOutput& mtf, BitWriter* out) {
    // A local copy keeps the writer's state in registers.
    BitWriter w = *out;
    const int alpha = mtf.alpha;
    const std::size_t count = mtf.count;
    const int tables = table_count(count);
    const std::size_t groups = (count + kGroupSize - 1) / kGroupSize;

    std::vector<std::uint8_t> selector(groups);
    std::uint8_t len[kMaxTables][kMaxAlpha];
    seed_tables(mtf, tables, len);
    refine_tables(symbols, mtf, tables, selector.data(), len);

    w.put(3, static_cast<std::uint32_t>(tables));
    w.put(15, static_cast<std::uint32_t>(groups));
    write_selectors(selector, w);
    write_lengths(len, tables, alpha, w);
    std::uint32_t codes[kMaxTables][kMaxAlpha];
    for (int t = 0; t < tables; ++t) canonical_codes(len[t], alpha, codes[t]);
    for (std::size_t g = 0; g < groups; ++g) {
        const std::uint32_t* c = codes[selector[g]];
        const std::uint16_t* p = symbols + g * kGroupSize;
        const std::size_t m = group_length(count, g);
        for (std::size_t i = 0; i < m; ++i) {
            const std::uint32_t e = c[p[i]];
            w.put(e >> 24, e & 0xFFFFFF);
        }
    }
    *out = w;
}

}  // namespace packer::bzip2
