// The application object of the valley: construction, its own setting and the sound slots.

#include "scene/nature_saver.h"

#include "platform/ui/dialog_api.h"

namespace {
constexpr int kUseMoreGrassControl = 1112;

void ShowUseMoreGrass(HWND dialog, bool useMoreGrass) {
  CheckDlgButton(dialog, kUseMoreGrassControl, useMoreGrass ? BST_CHECKED : BST_UNCHECKED);
}
}  // namespace

SceneSoundSettings SoundSettingsOf(const SaverSettings& settings) {
  SceneSoundSettings sound;
  sound.Music = settings.Music;
  sound.SFX = settings.SFX;
  sound.MusicVolume = settings.MusicVolume;
  return sound;
}

CNatureSaver::CNatureSaver()
    : sceneContext(bufferPool, textureStore), useMoreGrass(kUseMoreGrassDefault) {
  director.Attach(&follower, &map, &CNatureSaver::CaptureShot, this);
  map.follower = &follower;
}

void CNatureSaver::SetDefaults() {
  SetOverlayDefaults(overlay);
  sfxAvailable = true;
  logEnabled = false;
  useMoreGrass = kUseMoreGrassDefault;
}

void CNatureSaver::ReadExtraSettings() {
  HKEY key = OpenSettingsKey(KEY_READ);
  if (!key) return;
  ApplyStoredFlag(QuerySettingsValue(key, "UseMoreGrass"), useMoreGrass);
  CloseSettingsKey(key, false);
}

bool CNatureSaver::WriteExtraSettings() {
  HKEY key = OpenSettingsKey(KEY_WRITE);
  if (!key) return false;
  SetSettingsValue(key, "UseMoreGrass", StoredFlag(useMoreGrass));
  return CloseSettingsKey(key, true);
}

void CNatureSaver::ResetExtraSettings() { useMoreGrass = kUseMoreGrassDefault; }

void CNatureSaver::InitExtraControls(HWND dialog) { ShowUseMoreGrass(dialog, useMoreGrass); }

int CNatureSaver::OnExtraCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && (wParam & 0xFFFF) == kUseMoreGrassControl) {
    useMoreGrass = !useMoreGrass;
    ShowUseMoreGrass(dialog, useMoreGrass);
  }
  return 0;
}

void CNatureSaver::InitSound() {
  // Started as the models warmed: what is left is to wait for it, and to log its line here,
  // in the order a start-up in one piece logs it.
  if (soundStart.Finish()) {
    log.Line(kSoundInitCompleteLine);
    return;
  }
  sceneSounds.Init(SoundSettingsOf(settings), &log, windows.mainWindow);
}

void CNatureSaver::FreeSound() {
  soundStart.Finish();
  sceneSounds.Free();
}

// The rest of the scene lives in the application object's texture store, which Shutdown empties,
// and its managed buffer pool, which ends with the process; the fade's default-pool target is
// ours to give back before the device goes.
int CNatureSaver::FreeScene() {
  shotFade.ReleaseFadeTarget();
  return 0;
}

// A reset needs the fade's target gone; SetDeviceStates makes it again afterwards.
void CNatureSaver::ReleaseDefaultPoolObjects() { shotFade.ReleaseFadeTarget(); }
