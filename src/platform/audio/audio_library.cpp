/*
 * Copies the installed back end's table into one global binding, so a newly installed back end has
 * no effect until the next bind.
 */
#include "platform/audio/audio_library.h"

#include <cstring>

AudioLibraryBinding g_audioLibrary = {};

namespace {
const AudioEntryPoints* g_installedBackend = nullptr;
}  // namespace

void InstallAudioBackend(const AudioEntryPoints* backend) { g_installedBackend = backend; }

const AudioEntryPoints* InstalledAudioBackend() { return g_installedBackend; }

void BindAudioLibrary() {
  // Clearing first keeps a rebind with nothing installed from leaving the previous back end's
  // pointers callable.
  std::memset(&g_audioLibrary.entry, 0, sizeof(g_audioLibrary.entry));
  g_audioLibrary.filePath[0] = '\0';
  g_audioLibrary.module = g_installedBackend;
  if (g_installedBackend != nullptr) {
    g_audioLibrary.entry = *g_installedBackend;
  }
}

int UnbindAudioLibrary() {
  if (g_audioLibrary.module == nullptr) {
    return 0;
  }
  std::memset(&g_audioLibrary.entry, 0, sizeof(g_audioLibrary.entry));
  // g_installedBackend stays set, so BindAudioLibrary can bind again without another install.
  g_audioLibrary.module = nullptr;
  return 1;
}
