#pragma once
// The state a new (or freshly reset) device starts with: render states, texture-stage states,
// material and light. Both back ends start from these values so that callers see the same
// device whichever one runs.

#include "platform/d3d8/d3d8_types.h"

// Fills every render state; ZENABLE is TRUE when the device has an automatic depth buffer.
void FillDefaultRenderStates(DWORD (&states)[kRenderStateCount], bool autoDepthStencil);

// The starting value of one texture-stage state of `stage`.
DWORD DefaultTextureStageState(DWORD stage, DWORD type);

// Fills every texture-stage state of every stage.
void FillDefaultTextureStageStates(DWORD (&states)[kMaxTextureStages][kTextureStageStateCount]);

D3DMATRIX IdentityMatrix();

// A white directional light shining along +Z, as Direct3D documents for an unset light.
D3DLIGHT8 DefaultLight();

// The identity ramp (entry i = 257 * i on each channel).
D3DGAMMARAMP IdentityGammaRamp();

// Reads a render state that holds the bits of a float (FOGSTART, FOGEND, POINTSIZE ...).
float StateAsFloat(DWORD value);
DWORD FloatAsState(float value);
