// Feeds any text to the shell's command-line parser (program name included, as the desktop
// passes it) and checks it names one of the five run modes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data),
                         size);  // ends at the first zero byte for the parser
  HWND host = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xDEAD));
  const RunMode mode = ParseCommandLine(text.c_str(), &host);
  const auto value = static_cast<std::int32_t>(mode);
  if (value < static_cast<std::int32_t>(RunMode::Configure) ||
      value > static_cast<std::int32_t>(RunMode::ChangePassword))
    std::abort();
  return 0;
}
