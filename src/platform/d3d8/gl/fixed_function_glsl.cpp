#include "platform/d3d8/gl/fixed_function_glsl.h"

namespace {

std::string Arg(std::uint8_t arg, int stage) {
  std::string base;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: base = "diffuse"; break;
    case D3DTA_CURRENT: base = "current"; break;
    case D3DTA_TEXTURE: base = "tex" + std::to_string(stage); break;
    case D3DTA_TFACTOR: base = "uTFactor"; break;
    case D3DTA_SPECULAR: base = "vD1"; break;
    default: base = "current"; break;
  }
  // Replication must come before the complement, so that both flags together give one minus alpha
  // in every component.
  if (arg & D3DTA_ALPHAREPLICATE) base = base + ".aaaa";
  if (arg & D3DTA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
  return base;
}

// The blend of two arguments an op makes, on the components `c` ("rgb" or "a").
std::string Op(std::uint8_t op, const std::string& a1, const std::string& a2, const char* c,
               int stage) {
  // The parentheses make the swizzle apply to the whole argument: a complemented texture becomes
  // ((vec4(1.0) - tex0)).rgb.
  const std::string x = "(" + a1 + ")." + c;
  const std::string y = "(" + a2 + ")." + c;
  switch (op) {
    case D3DTOP_SELECTARG1: return x;
    case D3DTOP_SELECTARG2: return y;
    case D3DTOP_MODULATE: return x + " * " + y;
    case D3DTOP_MODULATE2X: return "2.0 * " + x + " * " + y;
    case D3DTOP_MODULATE4X: return "4.0 * " + x + " * " + y;
    case D3DTOP_ADD: return x + " + " + y;
    case D3DTOP_ADDSIGNED: return x + " + " + y + " - 0.5";
    case D3DTOP_SUBTRACT: return x + " - " + y;
    // mix(y, x, t) is y * (1 - t) + x * t, so the first argument is weighted by the alpha and the
    // second by the remainder.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + y + ", " + x + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
      return "mix(" + y + ", " + x + ", tex" + std::to_string(stage) + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + y + ", " + x + ", current.a)";
    default: return x + " * " + y;
  }
}

}  // namespace

bool NoOpAtZeroAlpha(bool blend, DWORD sourceBlend, DWORD destBlend, bool depthWrite,
                     bool stencil) {
  // Without blending the fragment would replace the target, and a depth or stencil update would
  // happen even at alpha 0.
  if (!blend || depthWrite || stencil) return false;
  if (sourceBlend == D3DBLEND_BOTHSRCALPHA) return true;  // source alpha, one minus it
  if (sourceBlend != D3DBLEND_SRCALPHA) return false;
  return destBlend == D3DBLEND_INVSRCALPHA || destBlend == D3DBLEND_ONE;
}

std::string FixedVertexGlsl(const FixedVertexKey& k) {
  const bool rhw = k.pretransformed != 0;
  const bool lit = k.lighting != 0 && !rhw;
  std::string s = "#version 330 core\n";
  s += "layout(location = 0) in vec4 aPosition;\n";
  if (lit) s += "layout(location = 1) in vec3 aNormal;\n";
  s += "layout(location = 2) in vec4 aDiffuse;\n";
  if (k.specular) s += "layout(location = 3) in vec4 aSpecular;\n";
  for (unsigned set = 0; set < 8; ++set) {
    if (k.texSource[0] == set || k.texSource[1] == set) {
      s += "layout(location = " + std::to_string(4 + set) + ") in vec4 aTex" + std::to_string(set) +
           ";\n";
    }
  }
  s += R"(uniform mat4 uWorld;
uniform mat4 uWorldView;
uniform mat4 uWorldViewProj;
uniform mat4 uTexMatrix0;
uniform vec4 uViewport;
uniform vec2 uHalfPixel;
uniform vec3 uLightDir;
uniform vec4 uLightDiffuse;
uniform vec4 uLightAmbient;
uniform vec4 uMatDiffuse;
uniform vec4 uMatAmbient;
uniform vec4 uMatEmissive;
uniform vec4 uAmbient;
out vec4 vD0;
out vec4 vD1;
out vec4 vT0;
out vec4 vT1;
out float vFogDepth;
void main() {
)";
  if (rhw) {
    // Direct3D places a pre-transformed vertex's (x, y) on pixel centres at integer
    // coordinates; rows of the target are stored top first, so y needs no flip here.
    s += R"(  float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
  vec2 ndc = (aPosition.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
  gl_Position = vec4(ndc * w, (2.0 * aPosition.z - 1.0) * w, w);
  vFogDepth = w;
)";
  } else {
    s += R"(  vec4 p = vec4(aPosition.xyz, 1.0);
  vec4 clip = uWorldViewProj * p;
  gl_Position = vec4(clip.x, -clip.y, 2.0 * clip.z - clip.w, clip.w);
  gl_Position.xy += uHalfPixel * clip.w;  // pixel centres at integer coordinates
  vFogDepth = (uWorldView * p).z;
)";
  }
  s += "  vec4 vertexDiffuse = aDiffuse;\n";
  s += std::string("  vD1 = ") + (k.specular ? "aSpecular" : "vec4(0.0)") + ";\n";
  if (lit) {
    s +=
        "  vec4 md = " + std::string(k.diffuseFromVertex ? "vertexDiffuse" : "uMatDiffuse") + ";\n";
    s +=
        "  vec4 ma = " + std::string(k.ambientFromVertex ? "vertexDiffuse" : "uMatAmbient") + ";\n";
    s += "  vec4 me = " + std::string(k.emissiveFromVertex ? "vertexDiffuse" : "uMatEmissive") +
         ";\n";
    s += "  vec3 n = mat3(uWorld) * aNormal;\n";
    if (k.normalize) s += "  n = length(n) > 0.0 ? normalize(n) : n;\n";
    s += "  vec3 color = me.rgb + ma.rgb * uAmbient.rgb;\n";
    if (k.lightOn) {
      s += "  color += ma.rgb * uLightAmbient.rgb;\n";
      s += "  color += md.rgb * uLightDiffuse.rgb * max(dot(n, uLightDir), 0.0);\n";
    }
    s += "  vD0 = vec4(clamp(color, 0.0, 1.0), clamp(md.a, 0.0, 1.0));\n";
  } else {
    s += "  vD0 = vertexDiffuse;\n";
  }
  for (int stage = 0; stage < 2; ++stage) {
    const unsigned set = k.texSource[stage];
    // Two-element coordinates enter the texture matrix as (u, v, 1, 0): its third row
    // translates them, as Direct3D's fixed-function texture transform does.
    std::string coord =
        set < 8 ? "vec4(aTex" + std::to_string(set) + ".xy, 1.0, 0.0)" : "vec4(0.0, 0.0, 0.0, 1.0)";
    if (stage == 0 && k.texTransformCount >= 2) coord = "(uTexMatrix0 * " + coord + ")";
    s += "  vT" + std::to_string(stage) + " = " + coord + ";\n";
  }
  s += "}\n";
  return s;
}

std::string FragmentGlsl(const FragmentKey& k) {
  std::string s = R"(#version 330 core
in vec4 vD0;
in vec4 vD1;
in vec4 vT0;
in vec4 vT1;
in float vFogDepth;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform vec4 uTFactor;
uniform float uAlphaRef;
uniform vec4 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
  vec4 diffuse = vD0;
  vec4 current = diffuse;
)";
  for (int stage = 0; stage < 2; ++stage) {
    if (k.colorOp[stage] == D3DTOP_DISABLE) break;  // a disabled stage ends the cascade
    const std::string st = std::to_string(stage);
    const std::string coord = k.coordSet[stage] == 0 ? "vT0" : "vT1";
    s += "  vec4 tex" + st + " = texture(uTex" + st + ", " + coord + ".xy);\n";
    s += "  {\n    vec3 rgb = " +
         Op(k.colorOp[stage], Arg(k.colorArg1[stage], stage), Arg(k.colorArg2[stage], stage), "rgb",
            stage) +
         ";\n";
    if (k.alphaOp[stage] == D3DTOP_DISABLE) {
      s += "    float a = current.a;\n";
    } else {
      s += "    float a = " +
           Op(k.alphaOp[stage], Arg(k.alphaArg1[stage], stage), Arg(k.alphaArg2[stage], stage), "a",
              stage) +
           ";\n";
    }
    s += "    current = clamp(vec4(rgb, a), 0.0, 1.0);\n  }\n";
  }
  if (k.alphaFunc != 0) {
    const char* cmp = "true";
    switch (k.alphaFunc) {
      case D3DCMP_NEVER: cmp = "false"; break;
      case D3DCMP_LESS: cmp = "a < ref"; break;
      case D3DCMP_EQUAL: cmp = "a == ref"; break;
      case D3DCMP_LESSEQUAL: cmp = "a <= ref"; break;
      case D3DCMP_GREATER: cmp = "a > ref"; break;
      case D3DCMP_NOTEQUAL: cmp = "a != ref"; break;
      case D3DCMP_GREATEREQUAL: cmp = "a >= ref"; break;
      default: break;
    }
    // Compared on the 0..255 scale the reference is given in, as 8-bit hardware does.
    s += "  float a = floor(current.a * 255.0 + 0.5);\n  float ref = uAlphaRef;\n";
    s += std::string("  if (!(") + cmp + ")) discard;\n";
  }
  if (k.discardZeroAlpha)
    s += "  if (current.a <= 0.0) discard;  // blending would keep the target\n";
  if (k.fog) {
    s += "  float f = clamp((uFogRange.y - vFogDepth) / max(uFogRange.y - uFogRange.x, 1e-6), 0.0, "
         "1.0);\n";
    s += "  current.rgb = mix(uFogColor.rgb, current.rgb, f);\n";
  }
  s += "  fragColor = current;\n}\n";
  return s;
}

// Needs no vertex attributes, just a draw of three vertices: IDs 0, 1 and 2 give p = (0,0), (2,0)
// and (0,2), hence corners (-1,-1), (3,-1) and (-1,3), which cover the whole window.
const char* PresentVertexGlsl() {
  return R"(#version 330 core
out vec2 uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  uv = vec2(p.x, 1.0 - p.y);  // row 0 of the frame is its top
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
}

// Each channel is rounded to a level n and looked up at (n + 0.5) / 256, the centre of texel n in
// a 256-wide table, so neighbouring entries do not blend in. Level 255 reads at 255.5 / 256.
const char* PresentFragmentGlsl() {
  return R"(#version 330 core
in vec2 uv;
uniform sampler2D uFrame;
uniform sampler2D uGamma;
out vec4 fragColor;
void main() {
  vec3 c = texture(uFrame, uv).rgb;
  vec3 idx = (floor(c * 255.0 + 0.5) + 0.5) / 256.0;
  fragColor = vec4(texture(uGamma, vec2(idx.r, 0.5)).r, texture(uGamma, vec2(idx.g, 0.5)).g,
                   texture(uGamma, vec2(idx.b, 0.5)).b, 1.0);
}
)";
}
