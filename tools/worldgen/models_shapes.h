#pragma once
// The shapes of the placed models: trees with a bark trunk and a leafy crown, a stump, bushes,
// rocks, and the two creatures with their skeletons and motion. Every shape is built in model
// units with its foot at y = 0 (rocks sit with a third of their height below it); the map scales
// each to the height it wants.

#include "models_files.h"
#include "random_stream.h"

ModelData BuildTree(RandomStream random, int variant);
ModelData BuildStump(RandomStream random);
ModelData BuildBush(RandomStream random, int variant);
ModelData BuildRock(RandomStream random, int variant);

// Three bones (body, left wing, right wing); fore and hind wing cards that flap about the body's
// long axis (+X is forward), a body with antennae on the texture's body strip. The wing texture
// names its own file.
ModelData BuildButterfly(const char* wingTexture);
// Keys of the shared flight: `length` ticks for three beats and a glide.
FileBytes ButterflyAnimation(int length);

// One skinned mesh along +X (head forward) over a spine of three bones: the body and its tail,
// dorsal, adipose, pectoral, pelvic and anal fins.
ModelData BuildFish();
FileBytes FishAnimation(int length);
