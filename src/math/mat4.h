#pragma once
// Mat4 and its operations live in matrix.h; this name is kept for includers.
#include "math/matrix.h"
