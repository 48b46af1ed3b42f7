/*
 * Builds the text of four vertex shaders that animate spray, water, grass and trees entirely on
 * the GPU, from a phase or time constant and the vertex data. Three functions return fixed
 * literals, while the waterfall's text is assembled on each call because it bakes layout values
 * into its own def lines. The other constants must be in their registers before a draw. Since
 * vs.1.1 has no sine or cosine instruction, the periodic shaders wrap an angle to one period and
 * evaluate a short power series.
 */
#include "shader_sources.h"

#include <cstdio>

#include "sprite_textures.h"
#include "valley_layout.h"

// Each particle loops without stored state: the fraction f of (scene phase + particle phase) /
// period restarts it at v3, and one theta drives its sideways drift, its fall and, through f, its
// growth. With c22.x at 3, a particle halfway through (f = 0.5) is 2.5 times its starting size.
std::string WaterfallShaderSource() {
  // The program's square of half-size 1 carries the picture only on the card; the shader draws
  // the card alone, so the fill the transparent rest of the square would cost is never spent.
  // Every texel still moves, turns and grows exactly as it would on the whole square.
  const double width = kSprayCardRight - kSprayCardLeft, height = kSprayCardTop - kSprayCardBottom;
  // The argument order must follow the registers c30 to c34. Together they map the square's edges
  // to the card's: x = -1 becomes kSprayCardLeft and gets u = 0, x = 1 becomes kSprayCardRight and
  // gets u = 1, and the top edge gets v = 0. The numbers need a point as decimal separator,
  // because a comma would split a def operand.
  char defs[512];
  std::snprintf(defs, sizeof defs,
                "def c30, %.6f, %.6f, 0, 0\n"
                "def c31, %.6f, %.6f, 0, 0\n"
                "def c32, %.6f, %.6f, 0, 0\n"
                "def c33, %.6f, %.6f, 0, 1\n"
                "def c34, %.6f, 0, 0, 0\n",
                width / 2, height / 2, (kSprayCardLeft + kSprayCardRight) / 2,
                (kSprayCardTop + kSprayCardBottom) / 2, 1 / width, -1 / height,
                -kSprayCardLeft / width, kSprayCardTop / height, valley::kRiverWaterY);
  // The version line has to come first and the defs before the first instruction, hence the split
  // literal.
  return std::string(R"(vs.1.1
; Waterfall spray. v0 quad corner, v3 particle start, v5 colour, v7 uv, v8 (size, phase).
; c0 (0, 0.5, 1, 2), c1.x scene phase, c4-c7 view x projection (transposed),
; c21 (period, 1 / period, period, -), c22.x growth, c26-c29 view rows without translation.
; c30, c31 the card within the square (scale, offset); c32, c33 the card's texture coordinates;
; c34.x the pool's surface.
)") + defs +
         R"(mul r3, v0, c30            ; the corner of the card in the square
add r3, r3, c31
dp3 r0.x, r3, c26          ; turned to face the camera
dp3 r0.y, r3, c27
dp3 r0.z, r3, c28
dp3 r0.w, r3, c29
add r1.x, v8.y, c1.x       ; t = scene phase + particle phase
mul r1.x, r1.x, c21.y
frc r2.xy, r1.x            ; f = fraction of t / period
mul r2.y, r2.x, c21.z      ; theta = f x period
mul r2.w, r2.y, r2.y       ; theta squared
mul r2.z, r2.x, c22.x
add r2.z, r2.z, c0.z
mul r2.z, r2.z, v8.x       ; s = (3 f + 1) x size
sub r4.x, v3.y, r2.w       ; the particle's height on the fall: once it is under the pool's
sge r4.x, r4.x, c34.x      ; surface the card (all of it below the particle) shrinks to a point
mul r2.z, r2.z, r4.x
mul r0.xyz, r0.xyz, r2.z
add r0, r0, v3             ; w: 0 + 1
sub r0.x, r0.x, r2.y       ; falls toward -x ...
sub r0.y, r0.y, r2.w       ; ... and down by theta squared
m4x4 oPos, r0, c4
mul r5, r3, c32            ; the card's own texture coordinates
add oT0, r5, c33
mov oT1, v8
mov oD0, v5
)";
}

// Only y is displaced, by the sum of two cosines of u + v moving in opposite directions. The
// returned pointer refers to a literal, so callers must not free it.
const char* RiverShaderSource() {
  // The cosine series has only even powers, so it gives the same height at -pi and pi and the
  // surface does not jump where the angle wraps. It is least exact there, about -1.275 instead of
  // -1.
  return R"(vs.1.1
; River water. v0 position, v5 colour, v7 uv.
; c1.x phase, c4-c7 view x projection (transposed), c20 cosine series (1, -1/2, 0.041, -0.001388),
; c21 (pi, 1 / 2pi, 2pi, -), c22.x and c22.z wave frequencies, c23.x and c23.y wave heights.
add r0.x, v7.x, v7.y       ; u + v
sub r0.y, r0.x, c1.x       ; first wave runs with the flow
add r0.z, r0.x, c1.x       ; second wave against it
mul r1.x, r0.y, c22.x
mul r1.y, r0.z, c22.z
add r1.xy, r1.xy, c21.x    ; wrap both into [-pi, pi)
mul r1.xy, r1.xy, c21.y
frc r1.xy, r1.xy
mul r1.xy, r1.xy, c21.z
sub r1.xy, r1.xy, c21.x
mul r2.xy, r1.xy, r1.xy    ; theta^2
mul r3.xy, r2.xy, r2.xy    ; theta^4
mul r4.xy, r3.xy, r2.xy    ; theta^6
mul r5.xy, r2.xy, c20.y
add r5.xy, r5.xy, c20.x
mad r5.xy, r3.xy, c20.z, r5.xy
mad r5.xy, r4.xy, c20.w, r5.xy
mul r5.x, r5.x, c23.x      ; h1
mul r5.y, r5.y, c23.y      ; h2
add r5.x, r5.x, r5.y
mov r6, v0
add r6.y, r6.y, r5.x       ; lift the surface by both waves
m4x4 oPos, r6, c4
mov oD0, v5
sub oT0.x, v7.x, c1.x      ; the texture slides along the strip
mov oT0.y, v7.y
)";
}

// Four waves are computed at once, one per register component. The sway weight is (1 - v) squared:
// 0 at the root, 0.25 at v = 0.5, 1 at the tip.
const char* GrassShaderSource() {
  // In vs.1.1 frc can write only x and y, so the z and w phases take a second frc and are moved
  // back.
  return R"(vs.1.1
; Waving grass. v0 position in build units (4 x world), v7 uv (v = 1 at the root).
; c0 (0, 0.5, 1, 2), c1.x time, c4-c7 world x view x projection (transposed),
; c8 sine series, c10.x phase fix-up, c11-c13 wave distortion x y z, c14-c15 wave directions x y,
; c16 wave speeds, c17.w 2pi, c18 lighting wave scale, c19 (light scale, light bias, -, -).
mul r0, v0.x, c14          ; four wave phases from the position ...
mad r0, v0.y, c15, r0
mov r1, c1.x
mad r0, r1, c16, r0        ; ... and the time
add r0, r0, c0.y
frc r0.xy, r0              ; wrapped to one period
frc r1.xy, r0.zwzw
mov r0.zw, r1.xyxy
sub r0, r0, c0.y
mul r0, r0, c10.x
mul r0, r0, c17.w          ; theta in [-1.07 pi, 1.07 pi)
mul r1, r0, r0             ; four sines from the series
mul r2, r1, r0
mul r3, r2, r1
mul r4, r3, r1
mul r5, r4, r1
mad r6, r2, c8.x, r0
mad r6, r3, c8.y, r6
mad r6, r4, c8.z, r6
mad r6, r5, c8.w, r6
dp4 r7.x, r6, c11          ; the offset
dp4 r7.y, r6, c12
dp4 r7.z, r6, c13
sub r8.x, c0.z, v7.y       ; tips sway, roots stay
mul r8.x, r8.x, r8.x
mul r7.xyz, r7.xyz, r8.x
mov r9, v0
add r9.xyz, r9.xyz, r7.xyz
m4x4 oPos, r9, c4
dp4 r10.x, r6, c18         ; light from the same waves
mul r10.x, r10.x, c19.x
add oD0.xyz, r10.x, c19.y
mov oD0.w, c0.z
mov oT0, v7
)";
}

// The corner is turned in the quad's own plane before it is faced to the camera, scaled and moved,
// so the quad's local origin stays fixed at v3 while the rest sways.
const char* BillboardShaderSource() {
  // The sway angle itself is not wrapped before its sine and cosine are taken, so c23.x times v8.y
  // must stay small enough for the series.
  return R"(vs.1.1
; Billboards. v0 quad corner, v3 position, v5 colour, v7 uv, v8 (scale, sway).
; c0 (0, 0.5, 1, 2), c1.x wind phase, c4-c7 view x projection (transposed), c20 cosine series,
; c21 (pi, 1 / 2pi, 2pi, -), c23.x sway amplitude, c24 sine series, c26-c28 view rotation rows.
add r0.x, v3.x, c1.x       ; each tree's x shifts its phase
add r0.x, r0.x, c21.x      ; wrap into [-pi, pi)
mul r0.x, r0.x, c21.y
frc r0.xy, r0.x
mul r0.x, r0.x, c21.z
sub r0.x, r0.x, c21.x
mul r1.x, r0.x, r0.x
mul r1.y, r1.x, r1.x
mul r1.z, r1.y, r1.x
mad r2.x, r1.x, c20.y, c20.x
mad r2.x, r1.y, c20.z, r2.x
mad r2.x, r1.z, c20.w, r2.x
mul r2.x, r2.x, c23.x
mul r2.x, r2.x, v8.y       ; sway angle
mul r3.x, r2.x, r2.x
mul r3.y, r3.x, r3.x
mul r3.z, r3.y, r3.x
mad r4.x, r3.x, c20.y, c20.x
mad r4.x, r3.y, c20.z, r4.x
mad r4.x, r3.z, c20.w, r4.x    ; its cosine
mad r4.y, r3.x, c24.y, c24.x
mad r4.y, r3.y, c24.z, r4.y
mad r4.y, r3.z, c24.w, r4.y
mul r4.y, r4.y, r2.x           ; its sine
mul r5.x, v0.x, r4.x           ; the corner turned about the viewing axis
mad r5.x, -v0.y, r4.y, r5.x
mul r5.y, v0.x, r4.y
mad r5.y, v0.y, r4.x, r5.y
mov r5.z, v0.z
dp3 r6.x, r5, c26              ; into the world, facing the camera
dp3 r6.y, r5, c27
dp3 r6.z, r5, c28
mul r6.xyz, r6.xyz, v8.x
add r6.xyz, r6.xyz, v3
mov r6.w, c0.z
m4x4 oPos, r6, c4
mov oT0, v7
mov oD0, v5
)";
}
