/*
 * Runs the application object from window creation to the exit code, and supplies the srand seed,
 * which is the calendar time unless a fixed one has been set.
 */
#include "shell/saver_entry.h"

#include <ctime>

#include "shell/saver_app.h"

namespace {
bool g_seedFixed = false;
unsigned g_fixedSeed = 0;
}  // namespace

int SaverMain(HINSTANCE instance) {
  CSaverApp* app = TheSaverApp();
  if (!app) return 0;
  app->CreateSaverWindow(instance);
  app->Run();
  return app->startFailed ? 1 : 0;
}

unsigned SaverRandomSeed() {
  if (g_seedFixed) return g_fixedSeed;
  return static_cast<unsigned>(std::time(nullptr));
}

void SetFixedRandomSeed(unsigned seed) {
  g_seedFixed = true;
  g_fixedSeed = seed;
}

void ClearFixedRandomSeed() { g_seedFixed = false; }
