#include "platform/audio/openal/audio_library_noise.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

// ALSA's error handler type: the source position, the error and a printf-style message.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAudioLibraries(bool verbose) {
  if (verbose) return;
  // OpenAL Soft reads its log level when it first starts; a level the user set stays.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  // OpenAL Soft loads the ALSA library at run time; loading it first (and keeping it loaded)
  // gives both of us the same library, whose one error handler then drops the messages. Without
  // the library there is nothing to quiet.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  auto setHandler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler) setHandler(IgnoreAlsaError);
}
