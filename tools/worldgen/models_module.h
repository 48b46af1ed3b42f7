#pragma once
// The world module that adds the placed models, their animations and textures, and the map.

#include "world_module.h"

WorldModule* ModelsWorldModule();
