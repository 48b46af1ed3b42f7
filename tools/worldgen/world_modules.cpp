#include "world_module.h"

#include "models_module.h"

std::vector<WorldModule*> WorldModules() {
  // The models, their animations and the map (Models\*.EMD, *.ESA, Data\Map.emp).
  return {ModelsWorldModule()};
}
