#pragma once
// Vec2, Vec3 and Vec4 live together in vector_types.h; this name is kept for includers.
#include "math/vector_types.h"
