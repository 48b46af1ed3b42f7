// The vs.1.1 token decoder and interpreter over arbitrary token streams, as a device receives
// them from a caller.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3dx8/vs11_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint32_t> tokens(size / 4);
  if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * 4);
  Vs11Machine machine;
  Vs11RunTokens(tokens.data(), tokens.size(), machine);
  return 0;
}
