#include "platform/os/sdl/hack_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A flag option and its registry values: "-NAME" stores true, the paired "-no-..." name false.
struct FlagOption {
  const char* on;
  const char* off;
  const char* value;
  const char* alsoValue = nullptr;  // a second value the same option sets, or null
};

constexpr FlagOption kFlags[] = {
    {"fps", "no-fps", "ShowFPS"},
    {"clock", "no-clock", "ShowTime"},
    {"24h", "12h", "DigClock_24H"},
    {"music", "no-music", "Music"},
    {"sfx", "no-sfx", "SFX"},
    {"more-grass", "less-grass", "UseMoreGrass"},
    {"sound", "no-sound", "Music", "SFX"},
};

// A number option: its registry value and the range the configuration dialog allows.
struct NumberOption {
  const char* name;
  const char* value;
  long low;
  long high;
};

constexpr NumberOption kNumbers[] = {
    {"volume", "MusicVolume", 1, 100},
    {"gamma", "GmCntrl", 10, 200},
};

// The option's name without its one or two leading dashes; null for anything that is not a
// long option (a one-letter switch, a plain word, a slash switch).
const char* LongName(const std::string& argument) {
  const char* text = argument.c_str();
  if (text[0] != '-') return nullptr;
  text += (text[1] == '-') ? 2 : 1;
  return std::strlen(text) >= 2 ? text : nullptr;
}

// A one-letter switch of the saver's own written with its number joined on, as in -p1234 or
// -c:5678: it passes on to the saver's command line like -p or /p.
bool IsJoinedSaverSwitch(const char* name) {
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  const char* rest = name + 1;
  if (*rest == ':') ++rest;
  if (!*rest && rest == name + 1) return false;
  for (; *rest; ++rest)
    if (!std::isdigit(static_cast<unsigned char>(*rest))) return false;
  return true;
}

bool ParseRangedNumber(const char* text, long low, long high, long* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end || value < low || value > high) return false;
  *out = value;
  return true;
}

}  // namespace

bool ParseWindowId(const char* text, unsigned long* id) {
  if (!text || !*text) return false;
  int base = 10;
  const char* digits = text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    digits = text + 2;
  }
  if (!*digits || *digits == '-' || *digits == '+' || *digits == ' ') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(digits, &end, base);
  if (errno != 0 || *end || value == 0 || value > 0xFFFFFFFFull) return false;
  *id = static_cast<unsigned long>(value);
  return true;
}

unsigned long RootTargetWindow(const char* xscreensaverWindow, unsigned long rootWindow) {
  unsigned long id = 0;
  // The daemon writes the id in hexadecimal, usually with 0x, sometimes with trailing blanks.
  if (xscreensaverWindow) {
    std::string text = xscreensaverWindow;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t'))
      text.pop_back();
    if (ParseWindowId(text.c_str(), &id)) return id;
  }
  return rootWindow;
}

bool ParseHackOptions(const std::vector<std::string>& arguments, HackOptions* options,
                      std::string* error) {
  *options = HackOptions{};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const char* name = LongName(argument);
    if (!name) {
      options->rest.push_back(argument);
      continue;
    }
    // A value follows in the next argument or after '='.
    std::string key = name;
    const char* inlineValue = nullptr;
    std::size_t equals = key.find('=');
    if (equals != std::string::npos) {
      inlineValue = name + equals + 1;
      key.resize(equals);
    }
    auto takeValue = [&]() -> const char* {
      if (inlineValue) return inlineValue;
      if (i + 1 >= arguments.size()) return nullptr;
      return arguments[++i].c_str();
    };

    if (key == "root" && !inlineValue) {
      options->target = HackTarget::Root;
      continue;
    }
    if (key == "window" && !inlineValue) {
      options->target = HackTarget::OwnWindow;
      continue;
    }
    if (key == "window-id") {
      const char* value = takeValue();
      if (!ParseWindowId(value, &options->windowId)) {
        *error = std::string("-window-id needs a window id (decimal or 0x hexadecimal), not \"") +
                 (value ? value : "") + "\"";
        return false;
      }
      options->target = HackTarget::GivenWindow;
      continue;
    }
    // The frame rate: a daemon's -delay between frames, or a rate; 0 is unlimited either way.
    if (key == "delay" || key == "fps-limit") {
      const bool delay = key == "delay";
      const char* value = takeValue();
      long parsed = 0;
      const long high = delay ? 10000000 : 1000;
      if (!ParseRangedNumber(value, 0, high, &parsed)) {
        *error = std::string("-") + key + " needs a number from 0 to " + std::to_string(high) +
                 (delay ? " (microseconds)" : " (frames a second)") + ", not \"" +
                 (value ? value : "") + "\"";
        return false;
      }
      options->frameRateSet = true;
      options->frameRateFps = parsed == 0 ? 0.0
                              : delay     ? 1e6 / static_cast<double>(parsed)
                                          : static_cast<double>(parsed);
      continue;
    }
    bool matched = false;
    for (const FlagOption& flag : kFlags) {
      if (inlineValue) break;
      if (key == flag.on || key == flag.off) {
        options->overrides[flag.value] = key == flag.on ? 2u : 1u;
        if (flag.alsoValue) options->overrides[flag.alsoValue] = key == flag.on ? 2u : 1u;
        matched = true;
        break;
      }
    }
    for (const NumberOption& number : kNumbers) {
      if (matched || key != number.name) continue;
      const char* value = takeValue();
      long parsed = 0;
      if (!ParseRangedNumber(value, number.low, number.high, &parsed)) {
        *error = std::string("-") + number.name + " needs a number from " +
                 std::to_string(number.low) + " to " + std::to_string(number.high) + ", not \"" +
                 (value ? value : "") + "\"";
        return false;
      }
      options->overrides[number.value] = static_cast<DWORD>(parsed);
      matched = true;
    }
    if (matched) continue;
    if (!IsJoinedSaverSwitch(name)) {
      *error = "unknown option \"" + argument + "\"";
      return false;
    }
    options->rest.push_back(argument);
  }
  return true;
}

bool HasSaverSwitch(const std::vector<std::string>& rest) {
  for (const std::string& argument : rest)
    if (argument.find_first_of("/-") != std::string::npos) return true;
  return false;
}

bool IsHackRun(const HackOptions& options) {
  if (options.target != HackTarget::None) return true;
  return (!options.overrides.empty() || options.frameRateSet) && !HasSaverSwitch(options.rest);
}
