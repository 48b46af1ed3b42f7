// The vs.1.1 assembler over arbitrary text. Whatever it accepts must decode as a valid token
// program and run on the interpreter; whatever it refuses must leave no tokens and say why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3dx8/shader_assembler.h"
#include "platform/d3dx8/vs11_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint32_t> tokens;
  std::string error;
  const HRESULT hr = Vs11Assemble(reinterpret_cast<const char*>(data), size, tokens, error);
  if (FAILED(hr)) {
    if (!tokens.empty() || error.empty()) std::abort();
    return 0;
  }
  Vs11Machine machine;
  for (unsigned r = 0; r < vs11::kConstCount; ++r)
    for (int c = 0; c < 4; ++c) machine.constant[r][c] = static_cast<float>(r) * 0.5f - c;
  if (FAILED(Vs11RunTokens(tokens.data(), tokens.size(), machine))) std::abort();
  return 0;
}
