/*
 * Turns symbol counts into length-limited canonical Huffman codes and prices a message under them.
 * BuildCodeLengths runs TreeDepths on ever flatter counts until the deepest leaf fits,
 * MakeCanonicalCode numbers the resulting lengths, and CodedBits adds up what sending the counted
 * symbols would take. The functions keep no state between calls, and equal counts give equal
 * codes.
 */
#include "huffman_code.h"

#include <algorithm>
#include <cstdint>
#include <queue>

namespace {

// Depth of every leaf of a Huffman tree over the nonzero frequencies.
std::vector<std::uint32_t> TreeDepths(const std::vector<std::uint64_t>& f) {
  struct Node {
    std::uint64_t weight;
    std::int32_t left, right;
  };
  std::vector<Node> nodes;
  using Item = std::pair<std::uint64_t, std::int32_t>;  // weight, node (ties by node index)
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  std::vector<std::int32_t> leafOf(f.size(), -1);
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] == 0) continue;
    leafOf[i] = static_cast<std::int32_t>(nodes.size());
    nodes.push_back({f[i], -1, -1});
    heap.push({f[i], leafOf[i]});
  }
  while (heap.size() > 1) {
    Item a = heap.top();
    heap.pop();
    Item b = heap.top();
    heap.pop();
    nodes.push_back({a.first + b.first, a.second, b.second});
    heap.push({a.first + b.first, static_cast<std::int32_t>(nodes.size() - 1)});
  }
  std::vector<std::uint32_t> nodeDepth(nodes.size(), 0);
  // A parent is pushed after both its children and so has the higher index; walking down from the
  // root at the end settles a parent's depth before its children need it. Weights 1, 1, 2 give
  // depths 2, 2, 1.
  for (std::int32_t n = static_cast<std::int32_t>(nodes.size()) - 1; n >= 0; --n) {
    if (nodes[n].left >= 0) {
      nodeDepth[nodes[n].left] = nodeDepth[n] + 1;
      nodeDepth[nodes[n].right] = nodeDepth[n] + 1;
    }
  }
  std::vector<std::uint32_t> depth(f.size(), 0);
  for (std::size_t i = 0; i < f.size(); ++i)
    if (leafOf[i] >= 0) depth[i] = nodeDepth[leafOf[i]];
  return depth;
}

}  // namespace

std::vector<std::uint8_t> BuildCodeLengths(const std::vector<std::uint64_t>& frequencies,
                                           std::uint32_t limit) {
  std::vector<std::uint64_t> f = frequencies;
  std::size_t used = std::count_if(f.begin(), f.end(), [](std::uint64_t v) { return v > 0; });
  for (std::size_t i = 0; i < f.size() && used < 2; ++i) {
    if (f[i] == 0) {
      f[i] = 1;
      ++used;
    }
  }
  std::vector<std::uint8_t> lengths(f.size(), 0);
  // Each further pass roughly halves the weights but keeps them at 1 or more: 100, 5, 1 become 51,
  // 3, 1. The tree evens out as the weights approach 1, so limit has to leave room for a balanced
  // tree of the used symbols.
  for (;;) {
    std::vector<std::uint32_t> depth = TreeDepths(f);
    std::uint32_t deepest = *std::max_element(depth.begin(), depth.end());
    if (deepest <= limit) {
      for (std::size_t i = 0; i < f.size(); ++i) lengths[i] = static_cast<std::uint8_t>(depth[i]);
      return lengths;
    }
    // Too deep: flatten the statistics and build again; every used symbol keeps a code.
    for (auto& v : f)
      if (v > 0) v = (v >> 1) | 1;
  }
}

HuffmanCode MakeCanonicalCode(const std::vector<std::uint8_t>& lengths) {
  HuffmanCode code;
  code.lengths = lengths;
  code.codes.assign(lengths.size(), 0);
  std::uint32_t count[kMaxCodeLength + 1] = {};
  for (std::uint8_t l : lengths) count[l] += 1;
  // Symbols without a code must not shift the first code of length 1.
  count[0] = 0;
  std::uint32_t next[kMaxCodeLength + 2] = {};
  std::uint32_t value = 0;
  // Lengths 2, 1, 2 give first codes 0 for one bit and 2 for two bits, so the three symbols get
  // 10, 0 and 11.
  for (std::uint32_t l = 1; l <= kMaxCodeLength; ++l) {
    value = (value + count[l - 1]) << 1;
    next[l] = value;
  }
  for (std::size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i] != 0) code.codes[i] = static_cast<std::uint16_t>(next[lengths[i]]++);
  return code;
}

std::uint64_t CodedBits(const std::vector<std::uint64_t>& frequencies,
                        const std::vector<std::uint8_t>& lengths) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < frequencies.size(); ++i) {
    if (frequencies[i] == 0) continue;
    if (i >= lengths.size() || lengths[i] == 0) return UINT64_MAX;
    bits += frequencies[i] * lengths[i];
  }
  return bits;
}
