// The sun keeps its constructed defaults and draws nothing until the sun element is built.
#include "scene/elements/sun_flare.h"

SunFlare::SunFlare()
    : azimuth(190.0f), elevation(20.0f), distance(350.0f), quadBuffer(-1), textures(), elements(),
      baseSize(0.3f), sizeGrowth(0.75f), growthCone(20.0f), visibleCone(35.0f), glowRed(255),
      glowGreen(255), glowBlue(255), sunAngle(0.0f) {}

void SunFlare::CreateSunQuad(IDirect3DDevice8*) {}
void SunFlare::LoadSunTextures() {}
void SunFlare::DrawSun(IDirect3DDevice8*, float) {}
void SunFlare::DrawSunFlare(IDirect3DDevice8*, float) {}
