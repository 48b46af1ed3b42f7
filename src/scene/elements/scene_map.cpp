// The map loads no models and draws nothing until the map element is built; its tables start
// empty, so the camera sees no creatures to watch.
#include "scene/elements/scene_map.h"

SceneMap::SceneMap()
    : displaySwitch(0), modelCount(0), models(), entryCount(0), entries(), creatureMotion(0),
      follower(nullptr) {}

void SceneMap::LoadMap(const char*, const uint8_t*, uint32_t) {}
void SceneMap::UpdateMap(float) {}
void SceneMap::DrawMap(IDirect3DDevice8*) {}
