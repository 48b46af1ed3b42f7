#pragma once
// What a scene rig releases before its device goes: the scene's own objects, every texture and
// every buffer the saver made (Shutdown's releases, without its device and sound steps).

#include "scene/nature_saver.h"

inline void ReleaseSaverResources(CNatureSaver& saver) {
  saver.FreeScene();
  saver.textureStore.ReleaseAllTextures();
  saver.textureStore.Reset();
  saver.bufferPool.Reset();
}
