// The spray keeps its particles but loads and draws nothing until the waterfall element is built.
#include "scene/elements/spray_system.h"

DWORD g_waterfallShader = 0;

SpraySystem::SpraySystem()
    : particles(), smoke(), particleBuffer(-1), quad(), drawnCount(0), bufferFilled(false) {}

void SpraySystem::LoadWaterfall(IDirect3DDevice8*) {}

void SpraySystem::AddSprayParticle(const Vec3& position, float motion1, float motion2, float motion3,
                                   float motion4, float startSize, float endSize, float lifetime,
                                   float opacity, float fadeOutStart) {
    for (SprayParticle& p : particles) {
        if (p.active) continue;
        p.position = position;
        p.motion[0] = motion1;
        p.motion[1] = motion2;
        p.motion[2] = motion3;
        p.motion[3] = motion4;
        p.active = true;
        p.age = 0.0f;
        p.lifetime = lifetime;
        p.opacity = opacity;
        p.fadeOutStart = fadeOutStart;
        p.startSize = startSize;
        p.endSize = endSize;
        return;
    }
}

void SpraySystem::DrawSpray(IDirect3DDevice8*) {}
