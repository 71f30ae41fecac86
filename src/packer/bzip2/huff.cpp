#include "packer/bzip2/huff.h"

#include <algorithm>

namespace packer::bzip2 {

namespace {

constexpr int kMaxSymbols = 258;

// Plain Huffman depths by the two-queue method; returns the largest depth.
int huffman_depths(const std::uint32_t* weight, int n, std::uint8_t* len) {
    if (n < 2) {
        if (n == 1) len[0] = 1;
        return n;
    }
    // Leaves sorted by weight; internal nodes appear in non-decreasing weight
    // order, so the two smallest are always at the heads of the two queues.
    std::uint64_t leaf[kMaxSymbols];
    for (int i = 0; i < n; ++i) leaf[i] = std::uint64_t(weight[i]) << 9 | static_cast<unsigned>(i);
    std::sort(leaf, leaf + n);

    std::uint64_t node_weight[2 * kMaxSymbols];
    int parent[2 * kMaxSymbols];
    for (int i = 0; i < n; ++i) node_weight[i] = leaf[i] >> 9;
    int next_leaf = 0, next_node = n, made = n;
    auto take = [&]() {
        if (next_leaf < n && (next_node == made || node_weight[next_leaf] <= node_weight[next_node]))
            return next_leaf++;
        return next_node++;
    };
    while (made < 2 * n - 1) {
        const int a = take();
        const int b = take();
        node_weight[made] = node_weight[a] + node_weight[b];
        parent[a] = parent[b] = made;
        ++made;
    }
    std::uint8_t depth[2 * kMaxSymbols];
    depth[made - 1] = 0;
    int deepest = 0;
    for (int i = made - 2; i >= 0; --i) {
        depth[i] = static_cast<std::uint8_t>(depth[parent[i]] + 1);
        if (i < n) {
            len[leaf[i] & 0x1FF] = depth[i];
            deepest = std::max<int>(deepest, depth[i]);
        }
    }
    return deepest;
}

}  // namespace

void code_lengths(const std::uint32_t* freq, int n, int max_len, std::uint8_t* len) {
    std::uint32_t weight[kMaxSymbols];
    for (int i = 0; i < n; ++i) weight[i] = freq[i] ? freq[i] : 1;
    // Too deep: flatten the weights and try again (a few rounds at most).
    while (huffman_depths(weight, n, len) > max_len)
        for (int i = 0; i < n; ++i) weight[i] = 1 + weight[i] / 2;
}

void canonical_codes(const std::uint8_t* len, int n, std::uint32_t* codes) {
    int count[33] = {};
    for (int i = 0; i < n; ++i) ++count[len[i]];
    std::uint32_t next[33];
    std::uint32_t code = 0;
    for (int l = 1; l <= 32; ++l) {
        next[l] = code;
        code = (code + static_cast<std::uint32_t>(count[l])) << 1;
    }
    for (int i = 0; i < n; ++i) codes[i] = std::uint32_t(len[i]) << 24 | next[len[i]]++;
}

}  // namespace packer::bzip2
