// The draw and present paths of the GL device: programs chosen and cached per state
// combination, uniforms uploaded only when their inputs changed, vertex layouts cached per
// buffer and format.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "platform/d3d8/device_core_checks.h"
#include "platform/d3d8/device_state_defaults.h"
#include "platform/d3d8/gl/gl_counters.h"
#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/primitive_counts.h"

namespace {

#define COUNT_CALL() (++GlBackendCounters().deviceCalls)

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

void ColorOf(D3DCOLOR c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}

GLenum BlendFactor(DWORD b, bool source) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BOTHSRCALPHA: return source ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_BOTHINVSRCALPHA: return source ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    default: return source ? GL_ONE : GL_ZERO;
  }
}

GLenum CompareFunc(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum AddressMode(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
  switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// A key's bytes; a key type with padding would carry whatever the stack held there and
// compile the same program again under a new name.
template <typename T>
std::string Bytes(const T& value) {
  static_assert(std::has_unique_object_representations_v<T>, "key with padding bytes");
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

class PresentedFrameImpl final : public GlPresentedFrame {
 public:
  std::vector<std::uint8_t> ReadRgba() const override {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, 0));
    GLC(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GLC(glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data()));
    // GL reads the bottom row first; callers get the top row first.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> flipped(pixels.size());
    for (UINT y = 0; y < height; ++y) {
      std::memcpy(&flipped[y * row], &pixels[(height - 1 - y) * row], row);
    }
    return flipped;
  }
};

}  // namespace

GLuint GlDevice::CompileShader(GLenum kind, const std::string& source) {
  const GLuint shader = GLC(glCreateShader(kind));
  const char* text = source.c_str();
  GLC(glShaderSource(shader, 1, &text, nullptr));
  GLC(glCompileShader(shader));
  ++GlBackendCounters().glslCompiles;
  GLint ok = 0;
  GLC(glGetShaderiv(shader, GL_COMPILE_STATUS, &ok));
  if (!ok) {
    char log[2048] = {};
    GLC(glGetShaderInfoLog(shader, sizeof log, nullptr, log));
    SDL_Log("GLSL compile failed: %s\n%s", log, text);
    GLC(glDeleteShader(shader));
    return 0;
  }
  return shader;
}

GlProgram* GlDevice::Link(GLuint vertexShader, GLuint fragmentShader) {
  static GlProgram scratch;
  scratch = GlProgram{};
  const GLuint program = GLC(glCreateProgram());
  GLC(glAttachShader(program, vertexShader));
  GLC(glAttachShader(program, fragmentShader));
  GLC(glBindFragDataLocation(program, 0, "fragColor"));
  GLC(glLinkProgram(program));
  ++GlBackendCounters().programLinks;
  GLint ok = 0;
  GLC(glGetProgramiv(program, GL_LINK_STATUS, &ok));
  if (!ok) {
    char log[2048] = {};
    GLC(glGetProgramInfoLog(program, sizeof log, nullptr, log));
    SDL_Log("GLSL link failed: %s", log);
    GLC(glDeleteProgram(program));
    return nullptr;
  }
  GLC(glDetachShader(program, vertexShader));
  GLC(glDetachShader(program, fragmentShader));
  GlProgram& p = scratch;
  p.program = program;
  auto loc = [program](const char* name) { return GLC(glGetUniformLocation(program, name)); };
  p.halfPixel = loc("uHalfPixel");
  p.world = loc("uWorld");
  p.worldView = loc("uWorldView");
  p.worldViewProj = loc("uWorldViewProj");
  p.texMatrix0 = loc("uTexMatrix0");
  p.viewport = loc("uViewport");
  p.lightDir = loc("uLightDir");
  p.lightDiffuse = loc("uLightDiffuse");
  p.lightAmbient = loc("uLightAmbient");
  p.matDiffuse = loc("uMatDiffuse");
  p.matAmbient = loc("uMatAmbient");
  p.matEmissive = loc("uMatEmissive");
  p.ambient = loc("uAmbient");
  p.tfactor = loc("uTFactor");
  p.alphaRef = loc("uAlphaRef");
  p.fogColor = loc("uFogColor");
  p.fogRange = loc("uFogRange");
  p.constants = loc("c");
  cache_.UseProgram(program);
  const GLint tex0 = loc("uTex0"), tex1 = loc("uTex1");
  if (tex0 >= 0) GLC(glUniform1i(tex0, 0));
  if (tex1 >= 0) GLC(glUniform1i(tex1, 1));
  return &p;
}

namespace {

// An op's argument it does not read is no part of its code.
void DropUnreadArguments(std::uint8_t op, std::uint8_t& arg1, std::uint8_t& arg2) {
  if (op == D3DTOP_DISABLE) arg1 = arg2 = 0;
  if (op == D3DTOP_SELECTARG1) arg2 = 0;
  if (op == D3DTOP_SELECTARG2) arg1 = 0;
}

// True when a stage leaves CURRENT as it is, given that its texture reads white (no texture
// bound): the op selects CURRENT, or modulates it with the texture.
bool KeepsCurrent(DWORD op, DWORD arg1, DWORD arg2) {
  switch (op) {
    case D3DTOP_SELECTARG1: return arg1 == D3DTA_CURRENT;
    case D3DTOP_SELECTARG2: return arg2 == D3DTA_CURRENT;
    case D3DTOP_MODULATE:
      return (arg1 == D3DTA_CURRENT && arg2 == D3DTA_TEXTURE) ||
             (arg1 == D3DTA_TEXTURE && arg2 == D3DTA_CURRENT);
    default: return false;
  }
}

bool ReadsSourceAlpha(DWORD blend) {
  return blend == D3DBLEND_SRCALPHA || blend == D3DBLEND_INVSRCALPHA ||
         blend == D3DBLEND_SRCALPHASAT || blend == D3DBLEND_BOTHSRCALPHA ||
         blend == D3DBLEND_BOTHINVSRCALPHA;
}

bool FormatHasAlpha(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4;
}

constexpr std::uint32_t Bit(unsigned location) { return std::uint32_t{1} << location; }

// The attributes a fixed-function vertex shader reads that a layout may leave without an array.
std::uint32_t ConstantReadsOf(const std::string& vertexKey) {
  if (vertexKey.empty() || vertexKey[0] != 'F' || vertexKey.size() < 1 + sizeof(FixedVertexKey)) {
    return 0;
  }
  FixedVertexKey k;
  std::memcpy(&k, vertexKey.data() + 1, sizeof k);
  std::uint32_t reads = Bit(kAttribDiffuse);
  for (std::uint8_t set : k.texSource) {
    if (set < 8) reads |= Bit(kAttribTex0 + set);
  }
  return reads;
}

}  // namespace

// The program for the current states. The last one serves until a state in its key changes.
GlProgram* GlDevice::ProgramForDraw() {
  if (!programDirty_ && currentProgram_ != nullptr) return currentProgram_;
  currentProgram_ = BuildProgram();
  programDirty_ = currentProgram_ == nullptr;  // a failed build is tried again
  return currentProgram_;
}

// Found by its key, or generated, compiled and linked once. Keys hold only what changes a
// shader's code, so states that differ in nothing a shader computes share a program.
GlProgram* GlDevice::BuildProgram() {
  const bool programmable = IsVertexShaderHandle(core_.VertexShader());
  // A disabled stage ends the cascade: what it and the stages after it hold is never read.
  const bool stage0 = core_.StageState(0, D3DTSS_COLOROP) != D3DTOP_DISABLE;
  // So does a second stage without a texture that passes CURRENT through unchanged (states
  // left from an earlier pass often make one): it costs a sample and a program of its own.
  const DWORD* st1 = core_.StageStates(1);
  const bool stage1Idle =
      textures_[1] == nullptr &&
      KeepsCurrent(st1[D3DTSS_COLOROP], st1[D3DTSS_COLORARG1], st1[D3DTSS_COLORARG2]) &&
      (st1[D3DTSS_ALPHAOP] == D3DTOP_DISABLE ||
       KeepsCurrent(st1[D3DTSS_ALPHAOP], st1[D3DTSS_ALPHAARG1], st1[D3DTSS_ALPHAARG2]));
  const bool enabled[2] = {stage0,
                           stage0 && st1[D3DTSS_COLOROP] != D3DTOP_DISABLE && !stage1Idle};
  const GlVertexShader* vs = nullptr;
  std::string vertexKey;
  FixedVertexKey fixed;
  if (programmable) {
    vs = &shaders_[core_.VertexShader()];
    if (vs->shader == 0) return nullptr;
    vertexKey = "S" + std::to_string(core_.VertexShader()) + "|";
  } else {
    const DWORD fvf = core_.VertexShader();
    const bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    const bool normal = (fvf & D3DFVF_NORMAL) != 0;
    const bool diffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    const UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    fixed.pretransformed = rhw ? 1 : 0;
    fixed.specular = (fvf & D3DFVF_SPECULAR) != 0 ? 1 : 0;
    fixed.lighting = core_.RenderState(D3DRS_LIGHTING) && normal && !rhw;
    if (fixed.lighting) {
      fixed.lightOn = core_.FirstLightOn() != nullptr ? 1 : 0;
      fixed.normalize = core_.RenderState(D3DRS_NORMALIZENORMALS) ? 1 : 0;
      // A material source naming a colour the format lacks takes the material's own.
      const bool colorVertex = core_.RenderState(D3DRS_COLORVERTEX) != 0 && diffuse;
      fixed.diffuseFromVertex = colorVertex && core_.RenderState(D3DRS_DIFFUSEMATERIALSOURCE) == D3DMCS_COLOR1;
      fixed.ambientFromVertex = colorVertex && core_.RenderState(D3DRS_AMBIENTMATERIALSOURCE) == D3DMCS_COLOR1;
      fixed.emissiveFromVertex = colorVertex && core_.RenderState(D3DRS_EMISSIVEMATERIALSOURCE) == D3DMCS_COLOR1;
    }
    const DWORD flags = core_.StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS) & 0xFF;
    fixed.texTransformCount = rhw || !stage0 ? 0 : static_cast<std::uint8_t>(flags >= 2 ? flags : 0);
    for (int s = 0; s < 2; ++s) {
      if (!enabled[s]) continue;
      const UINT set = core_.StageState(s, D3DTSS_TEXCOORDINDEX) & 0x7;
      // An absent set reads its attribute's constant (0, 0, 0, 1); only the transformed
      // stage 0 sees more of it than (0, 0), and there it must read exactly that.
      if (set >= texCount && s == 0 && fixed.texTransformCount != 0) continue;
      fixed.texSource[s] = static_cast<std::uint8_t>(set);
    }
    vertexKey = "F" + Bytes(fixed) + "|";
  }
  FragmentKey frag;
  for (int s = 0; s < 2; ++s) {
    frag.colorOp[s] = static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_COLOROP));
    frag.colorArg1[s] = static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_COLORARG1));
    frag.colorArg2[s] = static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_COLORARG2));
    frag.alphaOp[s] = static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_ALPHAOP));
    frag.alphaArg1[s] = static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_ALPHAARG1));
    frag.alphaArg2[s] = static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_ALPHAARG2));
    frag.coordSet[s] = programmable ? static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_TEXCOORDINDEX) & 1)
                                    : static_cast<std::uint8_t>(s);
    DropUnreadArguments(frag.colorOp[s], frag.colorArg1[s], frag.colorArg2[s]);
    DropUnreadArguments(frag.alphaOp[s], frag.alphaArg1[s], frag.alphaArg2[s]);
  }
  if (!enabled[0]) {
    frag = FragmentKey{};
    frag.colorOp[0] = D3DTOP_DISABLE;
  } else if (!enabled[1]) {
    frag.colorArg1[1] = frag.colorArg2[1] = 0;
    frag.alphaOp[1] = frag.alphaArg1[1] = frag.alphaArg2[1] = frag.coordSet[1] = 0;
    frag.colorOp[1] = D3DTOP_DISABLE;
  }
  frag.alphaFunc = core_.RenderState(D3DRS_ALPHATESTENABLE)
                       ? static_cast<std::uint8_t>(core_.RenderState(D3DRS_ALPHAFUNC))
                       : 0;
  if (frag.alphaFunc == D3DCMP_ALWAYS) frag.alphaFunc = 0;
  frag.fog = core_.RenderState(D3DRS_FOGENABLE) ? 1 : 0;
  {
    const bool depthWrite = depthStencil_ != nullptr && core_.RenderState(D3DRS_ZENABLE) != D3DZB_FALSE &&
                            core_.RenderState(D3DRS_ZWRITEENABLE) != FALSE;
    frag.discardZeroAlpha =
        d3d_->Options().discardNoOpFragments &&
        NoOpAtZeroAlpha(core_.RenderState(D3DRS_ALPHABLENDENABLE) != FALSE, core_.RenderState(D3DRS_SRCBLEND),
                        core_.RenderState(D3DRS_DESTBLEND), depthWrite,
                        core_.RenderState(D3DRS_STENCILENABLE) != FALSE);
  }
  // A one-stage cascade's alpha that no alpha test, no blend factor and no target channel
  // takes is never seen, so every program that differs only in stage 0's alpha op draws the
  // same pixels: the current one if it is such (no program switch), else the one made for
  // this alpha op, else one that leaves the op out (the fragment keeps the diffuse alpha).
  const bool blend = core_.RenderState(D3DRS_ALPHABLENDENABLE) != FALSE;
  const bool alphaSeen =
      frag.alphaFunc != 0 || enabled[1] || FormatHasAlpha(renderTarget_->Desc().Format) ||
      (blend && (ReadsSourceAlpha(core_.RenderState(D3DRS_SRCBLEND)) ||
                 ReadsSourceAlpha(core_.RenderState(D3DRS_DESTBLEND))));
  if (enabled[0] && !alphaSeen) {
    FragmentKey withCurrentAlpha = frag;
    withCurrentAlpha.alphaOp[0] = currentFrag_.alphaOp[0];
    withCurrentAlpha.alphaArg1[0] = currentFrag_.alphaArg1[0];
    withCurrentAlpha.alphaArg2[0] = currentFrag_.alphaArg2[0];
    if (currentProgram_ != nullptr && currentVertexKey_ == vertexKey &&
        withCurrentAlpha == currentFrag_) {
      return currentProgram_;
    }
    if (programs_.count(vertexKey + Bytes(frag)) == 0) {
      frag.alphaOp[0] = D3DTOP_DISABLE;
      frag.alphaArg1[0] = frag.alphaArg2[0] = 0;
    }
  }
  currentVertexKey_ = vertexKey;
  currentFrag_ = frag;
  const std::string fragKey = Bytes(frag);
  const std::string key = vertexKey + fragKey;
  auto found = programs_.find(key);
  if (found != programs_.end()) return &found->second;

  GLuint vertexShader = 0;
  if (programmable) {
    vertexShader = vs->shader;
  } else {
    auto v = fixedVertexShaders_.find(vertexKey);
    if (v == fixedVertexShaders_.end()) {
      vertexShader = CompileShader(GL_VERTEX_SHADER, FixedVertexGlsl(fixed));
      if (vertexShader == 0) return nullptr;
      fixedVertexShaders_[vertexKey] = vertexShader;
    } else {
      vertexShader = v->second;
    }
  }
  GLuint fragmentShader = 0;
  auto f = fragmentShaders_.find(fragKey);
  if (f == fragmentShaders_.end()) {
    fragmentShader = CompileShader(GL_FRAGMENT_SHADER, FragmentGlsl(frag));
    if (fragmentShader == 0) return nullptr;
    fragmentShaders_[fragKey] = fragmentShader;
  } else {
    fragmentShader = f->second;
  }
  GlProgram* program = LinkProgram(vertexKey, vertexShader, fragKey, fragmentShader);
  if (program == nullptr) return nullptr;
  program->sampledStages = enabled[1] ? 2 : enabled[0] ? 1 : 0;
  return program;
}

GlProgram* GlDevice::LinkProgram(const std::string& vertexKey, GLuint vertexShader,
                                 const std::string& fragmentKey, GLuint fragmentShader) {
  GlProgram* linked = Link(vertexShader, fragmentShader);
  if (linked == nullptr) return nullptr;
  linked->constantReads = ConstantReadsOf(vertexKey);
  return &(programs_[vertexKey + fragmentKey] = *linked);
}

void GlDevice::UploadUniforms(GlProgram& p, bool pretransformed) {
  if (p.transformVersion != transformVersion_) {
    p.transformVersion = transformVersion_;
    if (p.world >= 0) GLC(glUniformMatrix4fv(p.world, 1, GL_FALSE, &core_.Transform(D3DTS_WORLD).m[0][0]));
    const D3DMATRIX worldView = Multiply(core_.Transform(D3DTS_WORLD), core_.Transform(D3DTS_VIEW));
    if (p.worldView >= 0) GLC(glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]));
    if (p.worldViewProj >= 0) {
      const D3DMATRIX wvp = Multiply(worldView, core_.Transform(D3DTS_PROJECTION));
      GLC(glUniformMatrix4fv(p.worldViewProj, 1, GL_FALSE, &wvp.m[0][0]));
    }
    if (p.texMatrix0 >= 0) GLC(glUniformMatrix4fv(p.texMatrix0, 1, GL_FALSE, &core_.Transform(D3DTS_TEXTURE0).m[0][0]));
  }
  if (p.lightVersion != lightVersion_ && (p.lightDir >= 0 || p.ambient >= 0)) {
    p.lightVersion = lightVersion_;
    const D3DLIGHT8* on = core_.FirstLightOn();
    const D3DLIGHT8 light = on != nullptr ? *on : core_.Light(0);
    float dir[3] = {-light.Direction.x, -light.Direction.y, -light.Direction.z};
    const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    if (length > 0.0f) {
      for (float& d : dir) d /= length;
    }
    GLC(glUniform3fv(p.lightDir, 1, dir));
    GLC(glUniform4fv(p.lightDiffuse, 1, &light.Diffuse.r));
    GLC(glUniform4fv(p.lightAmbient, 1, &light.Ambient.r));
    GLC(glUniform4fv(p.matDiffuse, 1, &core_.Material().Diffuse.r));
    GLC(glUniform4fv(p.matAmbient, 1, &core_.Material().Ambient.r));
    GLC(glUniform4fv(p.matEmissive, 1, &core_.Material().Emissive.r));
    float ambient[4];
    ColorOf(core_.RenderState(D3DRS_AMBIENT), ambient);
    GLC(glUniform4fv(p.ambient, 1, ambient));
  }
  if (p.fragmentVersion != fragmentVersion_) {
    p.fragmentVersion = fragmentVersion_;
    float c[4];
    if (p.tfactor >= 0) {
      ColorOf(core_.RenderState(D3DRS_TEXTUREFACTOR), c);
      GLC(glUniform4fv(p.tfactor, 1, c));
    }
    if (p.alphaRef >= 0) GLC(glUniform1f(p.alphaRef, static_cast<float>(core_.RenderState(D3DRS_ALPHAREF) & 0xFF)));
    if (p.fogColor >= 0) {
      ColorOf(core_.RenderState(D3DRS_FOGCOLOR), c);
      GLC(glUniform4fv(p.fogColor, 1, c));
      GLC(glUniform2f(p.fogRange, StateAsFloat(core_.RenderState(D3DRS_FOGSTART)),
                      StateAsFloat(core_.RenderState(D3DRS_FOGEND))));
    }
  }
  if (p.viewportVersion != viewportVersion_ && (p.viewport >= 0 || p.halfPixel >= 0)) {
    p.viewportVersion = viewportVersion_;
    if (p.halfPixel >= 0) {
      // Half a pixel of the target drawn to, which is smaller while the scene is scaled.
      GLint r[4];
      TargetRect(static_cast<LONG>(core_.Viewport().X), static_cast<LONG>(core_.Viewport().Y),
                 static_cast<LONG>(core_.Viewport().Width), static_cast<LONG>(core_.Viewport().Height), r);
      GLC(glUniform2f(p.halfPixel, 1.0f / static_cast<float>(std::max<GLint>(r[2], 1)),
                      1.0f / static_cast<float>(std::max<GLint>(r[3], 1))));
    }
    if (p.viewport >= 0) GLC(glUniform4f(p.viewport, static_cast<float>(core_.Viewport().X), static_cast<float>(core_.Viewport().Y),
                    static_cast<float>(core_.Viewport().Width), static_cast<float>(core_.Viewport().Height)));
  }
  if (p.constants >= 0 && p.constantVersion != constantVersion_) {
    p.constantVersion = constantVersion_;
    GLC(glUniform4fv(p.constants, kVertexShaderConstantRegisters, core_.Constants()));
  }
}

// Sets the constants of the attributes the program reads and `arrays` does not feed, where a
// draw that fed them from an array may have left their current values undefined.
void GlDevice::RestoreConstantAttributes(std::uint32_t arrays) {
  const std::uint32_t reads = currentProgram_ != nullptr ? currentProgram_->constantReads : 0;
  std::uint32_t restore = reads & ~arrays & constantsUnsure_;
  constantsUnsure_ = (constantsUnsure_ & ~restore) | arrays;
  for (unsigned location = 0; restore != 0; ++location, restore >>= 1) {
    if ((restore & 1) == 0) continue;
    if (location == kAttribDiffuse) {
      GLC(glVertexAttrib4f(location, 1.0f, 1.0f, 1.0f, 1.0f));  // Direct3D's default diffuse
    } else {
      GLC(glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f));
    }
  }
}

void GlDevice::BindVertexLayout(GLuint buffer, UINT stride) {
  BindVertexLayout(buffer, stride, indices_ != nullptr ? indices_->Name() : 0);
}

void GlDevice::BindVertexLayout(GLuint buffer, UINT stride, GLuint indexBuffer) {
  const auto key = std::make_tuple(buffer, stride, indexBuffer, core_.VertexShader());
  auto it = vertexArrays_.find(key);
  if (it != vertexArrays_.end()) {
    cache_.BindVertexArray(it->second.vao);
    RestoreConstantAttributes(it->second.arrays);
    return;
  }
  GLuint vao = 0;
  GLC(glGenVertexArrays(1, &vao));
  cache_.BindVertexArray(vao);
  GLC(glBindBuffer(GL_ARRAY_BUFFER, buffer));
  if (indexBuffer != 0) GLC(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer));
  const GLsizei s = static_cast<GLsizei>(stride);
  std::uint32_t arrays = 0;
  auto attrib = [s, &arrays](GLuint location, GLint size, GLenum type, bool normalized, UINT offset) {
    arrays |= std::uint32_t{1} << location;
    GLC(glEnableVertexAttribArray(location));
    GLC(glVertexAttribPointer(location, size, type, normalized ? GL_TRUE : GL_FALSE, s,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset))));
  };
  if (IsVertexShaderHandle(core_.VertexShader())) {
    const VertexDeclaration& d = shaders_[core_.VertexShader()].declaration;
    for (int i = 0; i < d.elementCount; ++i) {
      const VertexElement& e = d.elements[i];
      if (e.stream != 0) continue;
      switch (e.type) {
        case D3DVSDT_FLOAT1: attrib(e.inputRegister, 1, GL_FLOAT, false, e.offset); break;
        case D3DVSDT_FLOAT2: attrib(e.inputRegister, 2, GL_FLOAT, false, e.offset); break;
        case D3DVSDT_FLOAT3: attrib(e.inputRegister, 3, GL_FLOAT, false, e.offset); break;
        case D3DVSDT_FLOAT4: attrib(e.inputRegister, 4, GL_FLOAT, false, e.offset); break;
        case D3DVSDT_D3DCOLOR: attrib(e.inputRegister, GL_BGRA, GL_UNSIGNED_BYTE, true, e.offset); break;
        case D3DVSDT_UBYTE4: attrib(e.inputRegister, 4, GL_UNSIGNED_BYTE, false, e.offset); break;
        case D3DVSDT_SHORT2: attrib(e.inputRegister, 2, GL_SHORT, false, e.offset); break;
        case D3DVSDT_SHORT4: attrib(e.inputRegister, 4, GL_SHORT, false, e.offset); break;
        default: break;
      }
    }
  } else {
    const DWORD fvf = core_.VertexShader();
    UINT offset = 0;
    const bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    attrib(kAttribPosition, rhw ? 4 : 3, GL_FLOAT, false, 0);
    offset += rhw ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) {
      attrib(kAttribNormal, 3, GL_FLOAT, false, offset);
      offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
      attrib(kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, true, offset);
      offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
      attrib(kAttribSpecular, GL_BGRA, GL_UNSIGNED_BYTE, true, offset);
      offset += 4;
    }
    const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (UINT t = 0; t < sets && t < 8; ++t) {
      attrib(kAttribTex0 + t, 2, GL_FLOAT, false, offset);
      offset += 8;
    }
  }
  vertexArrays_[key] = VertexArray{vao, arrays};
  RestoreConstantAttributes(arrays);
}

void GlDevice::DropVertexArraysOf(GLuint buffer) {
  // A deleted buffer's name comes back for the next buffer made: a vertex array still naming
  // it would draw the old buffer's storage.
  for (auto it = vertexArrays_.begin(); it != vertexArrays_.end();) {
    if (std::get<0>(it->first) == buffer || std::get<2>(it->first) == buffer) {
      cache_.ForgetVertexArray(it->second.vao);
      GLC(glDeleteVertexArrays(1, &it->second.vao));
      it = vertexArrays_.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

// Trilinear sampling of a mip-mapped texture is anisotropic where the context offers it, so
// ground seen at a grazing angle stays sharp: up to `trilinear`, or the stage's MAXANISOTROPY
// when it asks for the anisotropic filter itself.
GLfloat SamplerAnisotropy(DWORD minFilter, DWORD mipFilter, DWORD maxAnisotropy, GLfloat trilinear,
                          GLfloat most) {
  GLfloat wanted = 1;
  if (minFilter == D3DTEXF_ANISOTROPIC)
    wanted = static_cast<GLfloat>(std::max<DWORD>(1, maxAnisotropy));
  else if (minFilter == D3DTEXF_LINEAR && mipFilter >= D3DTEXF_LINEAR)
    wanted = trilinear;
  return std::min(wanted, most);
}

constexpr GLfloat kGpuTrilinearAnisotropy = 8;

}  // namespace

void GlDevice::BindSamplers() {
  // A stage the program does not sample needs nothing bound.
  const int stages = currentProgram_ != nullptr ? currentProgram_->sampledStages : 2;
  for (int s = 0; s < stages; ++s) {
    auto* texture = static_cast<GlTexture*>(textures_[s]);
    if (texture == nullptr) {
      // Any sampling of the white texture reads white, except through a border address mode
      // (the border colour): then the texture's own nearest, repeating parameters serve.
      cache_.BindTexture(s, whiteTexture_);
      if (borderSamplers_.count(cache_.Sampler(s)) != 0) cache_.BindSampler(s, 0);
      continue;
    }
    texture->UploadPendingLevels();
    cache_.BindTexture(s, texture->Name());
    const DWORD* st = core_.StageStates(s);
    const bool mipmapped = texture->GetLevelCount() > 1;
    const std::uint64_t key = (std::uint64_t{st[D3DTSS_ADDRESSU] & 0xFF}) |
                              (std::uint64_t{st[D3DTSS_ADDRESSV] & 0xFF} << 8) |
                              (std::uint64_t{st[D3DTSS_MINFILTER] & 0xFF} << 16) |
                              (std::uint64_t{st[D3DTSS_MAGFILTER] & 0xFF} << 24) |
                              (std::uint64_t{mipmapped ? st[D3DTSS_MIPFILTER] & 0xFF : 0} << 32) |
                              (std::uint64_t{st[D3DTSS_MAXANISOTROPY] & 0xFF} << 40);
    auto it = samplers_.find(key);
    GLuint sampler = 0;
    if (it == samplers_.end()) {
      GLC(glGenSamplers(1, &sampler));
      const bool minLinear = st[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
      const DWORD mip = mipmapped ? st[D3DTSS_MIPFILTER] : D3DTEXF_NONE;
      GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
      if (mip == D3DTEXF_POINT) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      if (mip >= D3DTEXF_LINEAR) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      GLC(glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter)));
      GLC(glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                              st[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST));
      GLC(glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(st[D3DTSS_ADDRESSU]))));
      GLC(glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(st[D3DTSS_ADDRESSV]))));
      const int asked = d3d_->Options().trilinearAnisotropy;
      const GLfloat trilinear = asked > 0 ? static_cast<GLfloat>(asked)
                                          : (Caps().softwareRenderer ? 1 : kGpuTrilinearAnisotropy);
      const GLfloat anisotropy = SamplerAnisotropy(st[D3DTSS_MINFILTER], mip, st[D3DTSS_MAXANISOTROPY],
                                                   trilinear, Caps().maxAnisotropy);
      if (anisotropy > 1) GLC(glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy));
      samplers_[key] = sampler;
      if (st[D3DTSS_ADDRESSU] == D3DTADDRESS_BORDER || st[D3DTSS_ADDRESSV] == D3DTADDRESS_BORDER) {
        borderSamplers_.insert(sampler);
      }
    } else {
      sampler = it->second;
    }
    cache_.BindSampler(s, sampler);
  }
}

void GlDevice::ApplyRasterState() {
  const bool depth = depthStencil_ != nullptr && core_.RenderState(D3DRS_ZENABLE) != D3DZB_FALSE;
  cache_.DepthTest(depth);
  if (depth) {
    cache_.DepthFunc(CompareFunc(core_.RenderState(D3DRS_ZFUNC)));
  }
  cache_.DepthMask(depth && core_.RenderState(D3DRS_ZWRITEENABLE) != FALSE);
  const bool blend = core_.RenderState(D3DRS_ALPHABLENDENABLE) != FALSE;
  cache_.Blend(blend);
  if (blend) {
    cache_.BlendFunc(BlendFactor(core_.RenderState(D3DRS_SRCBLEND), true),
                     BlendFactor(core_.RenderState(D3DRS_DESTBLEND), false));
  }
  switch (core_.RenderState(D3DRS_CULLMODE)) {
    case D3DCULL_NONE: cache_.Cull(false); break;
    case D3DCULL_CW: cache_.Cull(true); cache_.CullFace(GL_FRONT); break;
    default: cache_.Cull(true); cache_.CullFace(GL_BACK); break;
  }
  const DWORD mask = core_.RenderState(D3DRS_COLORWRITEENABLE);
  cache_.ColorMask(mask & 1, mask & 2, mask & 4, mask & 8);
  cache_.Multisample(core_.RenderState(D3DRS_MULTISAMPLEANTIALIAS) != FALSE);
}

bool GlDevice::PrepareDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, GLenum& mode,
                           GLsizei& count) {
  UINT vertices = 0;
  const HRESULT checked = core_.CheckDraw(type, primitiveCount, vertices);
  count = static_cast<GLsizei>(vertices);
  mode = PrimitiveMode(type);
  if (FAILED(checked)) return false;
  MakeCurrent();
  GlProgram* program = ProgramForDraw();
  if (program == nullptr) return false;
  ApplyTarget();
  ApplyRasterState();
  cache_.UseProgram(program->program);
  const bool rhw = !IsVertexShaderHandle(core_.VertexShader()) &&
                   (core_.VertexShader() & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  UploadUniforms(*program, rhw);
  BindSamplers();
  return true;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  COUNT_CALL();
  GLenum mode;
  GLsizei count;
  if (stream0_ == nullptr || stride0_ == 0) return D3DERR_INVALIDCALL;
  if (!VerticesInside(startVertex, PrimitiveVertexCount(type, primitiveCount), stride0_,
                      stream0_->Size())) {
    return D3DERR_INVALIDCALL;  // GL must never read past the buffer
  }
  if (lazyUpscale_) {
    const BYTE* bytes = stream0_->CpuCopy();
    PrepareOverlayDraw(type, bytes ? bytes + static_cast<std::size_t>(startVertex) * stride0_ : nullptr,
                       PrimitiveVertexCount(type, primitiveCount), stride0_);
  }
  if (!PrepareDraw(type, primitiveCount, mode, count)) return D3DERR_INVALIDCALL;
  if (type == D3DPT_TRIANGLELIST) {
    if (const GlWeldedList* welded = stream0_->WeldedList(startVertex, static_cast<UINT>(count), stride0_)) {
      ++GlBackendCounters().weldedDraws;
      BindVertexLayout(welded->vertices, stride0_, welded->indices);
      GLC(glDrawElements(mode, count, welded->indexType, nullptr));
      return D3D_OK;
    }
  }
  stream0_->Flush();
  BindVertexLayout(stream0_->Name(), stride0_);
  GLC(glDrawArrays(mode, static_cast<GLint>(startVertex), count));
  return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                       UINT startIndex, UINT primitiveCount) {
  COUNT_CALL();
  GLenum mode;
  GLsizei count;
  if (stream0_ == nullptr || indices_ == nullptr || stride0_ == 0) return D3DERR_INVALIDCALL;
  if (!VerticesInside(startIndex, PrimitiveVertexCount(type, primitiveCount), 2, indices_->Size()) ||
      !VerticesInside(static_cast<std::uint64_t>(baseVertexIndex_) + minIndex, vertexCount, stride0_,
                      stream0_->Size())) {
    return D3DERR_INVALIDCALL;
  }
  if (lazyUpscale_) {
    const BYTE* bytes = stream0_->CpuCopy();
    const std::size_t first = static_cast<std::size_t>(baseVertexIndex_) + minIndex;
    PrepareOverlayDraw(type, bytes ? bytes + first * stride0_ : nullptr, vertexCount, stride0_);
  }
  if (!PrepareDraw(type, primitiveCount, mode, count)) return D3DERR_INVALIDCALL;
  stream0_->Flush();
  indices_->Flush();
  BindVertexLayout(stream0_->Name(), stride0_);
  GLC(glDrawRangeElementsBaseVertex(
      mode, minIndex, minIndex + (vertexCount > 0 ? vertexCount - 1 : 0), count, GL_UNSIGNED_SHORT,
      reinterpret_cast<const void*>(static_cast<std::uintptr_t>(startIndex) * 2),
      static_cast<GLint>(baseVertexIndex_)));
  return D3D_OK;
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                  const void* vertexData, UINT stride) {
  COUNT_CALL();
  GLenum mode;
  GLsizei count;
  if (vertexData == nullptr || stride == 0) return D3DERR_INVALIDCALL;
  if (lazyUpscale_) {
    PrepareOverlayDraw(type, static_cast<const BYTE*>(vertexData),
                       PrimitiveVertexCount(type, primitiveCount), stride);
  }
  if (!PrepareDraw(type, primitiveCount, mode, count)) return D3DERR_INVALIDCALL;
  GLC(glBindBuffer(GL_ARRAY_BUFFER, upBuffer_));
  GLC(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * stride, vertexData,
                   GL_STREAM_DRAW));
  GlIndexBuffer* savedIndices = indices_;
  indices_ = nullptr;
  BindVertexLayout(upBuffer_, stride);
  indices_ = savedIndices;
  GLC(glDrawArrays(mode, 0, count));
  // As documented, a user-pointer draw leaves stream 0 unbound.
  AssignReference(stream0_, static_cast<GlVertexBuffer*>(nullptr));
  stride0_ = 0;
  return D3D_OK;
}

// ---- presentation ----

void GlDevice::ResolveBackBuffer() {
  if (samples_ == 0) return;
  const GLsizei w = static_cast<GLsizei>(parameters_.BackBufferWidth);
  const GLsizei h = static_cast<GLsizei>(parameters_.BackBufferHeight);
  GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferFor(backBuffer_, autoDepth_)));
  GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_));
  cache_.Scissor(false);
  GLC(glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST));
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
  cache_.BindFramebuffer(0);
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
}

std::vector<std::uint8_t> GlDevice::ReadBackBuffer() {
  MakeCurrent();
  UpscaleRest();
  ResolveBackBuffer();
  const UINT w = parameters_.BackBufferWidth, h = parameters_.BackBufferHeight;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  cache_.BindFramebuffer(samples_ > 0 ? resolveFbo_ : FramebufferFor(backBuffer_, autoDepth_));
  GLC(glPixelStorei(GL_PACK_ALIGNMENT, 1));
  GLC(glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA,
                   GL_UNSIGNED_BYTE, pixels.data()));
  return pixels;  // rows are stored top first already
}

// An 8-bit display shows the high byte of a ramp entry, so the identity ramp is 256 x i (as
// the saver's own identity and 100 % gamma write it), not 257 x i.
static int RampLevel(WORD entry) { return entry >> 8; }

// True when the ramp maps every 8-bit level to itself, so presenting needs no lookup.
static bool RampIsIdentity(const D3DGAMMARAMP& ramp) {
  for (int i = 0; i < 256; ++i) {
    for (const WORD* channel : {ramp.red, ramp.green, ramp.blue}) {
      if (RampLevel(channel[i]) != i) return false;
    }
  }
  return true;
}

void GlDevice::UpdateGammaTexture() {
  if (gammaDirty_) {
    gammaDirty_ = false;
    const D3DGAMMARAMP& gamma = core_.GammaRamp();
    gammaIdentity_ = RampIsIdentity(gamma);
    GLubyte rgb[256 * 3];
    for (int i = 0; i < 256; ++i) {
      rgb[3 * i] = static_cast<GLubyte>(RampLevel(gamma.red[i]));
      rgb[3 * i + 1] = static_cast<GLubyte>(RampLevel(gamma.green[i]));
      rgb[3 * i + 2] = static_cast<GLubyte>(RampLevel(gamma.blue[i]));
    }
    cache_.SelectTexture(3, gammaTexture_);
    GLC(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    GLC(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb));
  }
}

// A scaled frame straight into the window: the scene filtered up and flipped to the window's
// rows in one blit, then the tiles the overlay drew on copied over it. The same pixels as
// filling the back buffer and copying all of it, for one full-size pass less.
bool GlDevice::PresentScaledScene(int width, int height) {
  const GLint w = static_cast<GLint>(parameters_.BackBufferWidth);
  const GLint h = static_cast<GLint>(parameters_.BackBufferHeight);
  if (!lazyUpscale_ || !gammaIdentity_ || width != w || height != h) return false;
  const GLint sw = static_cast<GLint>(sceneColor_->Desc().Width);
  const GLint sh = static_cast<GLint>(sceneColor_->Desc().Height);
  const GLuint scene = FramebufferFor(sceneColor_, nullptr);
  const GLuint back = FramebufferFor(backBuffer_, nullptr);
  cache_.Scissor(false);
  GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, scene));
  GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
  GLC(glBlitFramebuffer(0, 0, sw, sh, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR));
  const std::vector<PixelRect> drawn = upscaled_.Claimed();
  if (!drawn.empty()) {
    GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, back));
    for (const PixelRect& r : drawn)
      GLC(glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, h - r.y0, r.x1, h - r.y1,
                            GL_COLOR_BUFFER_BIT, GL_NEAREST));
  }
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
  cache_.BindFramebuffer(0);
  GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
  return true;
}

// The gamma texture is up to date (Present updates it first).
void GlDevice::DrawPresentPass(int width, int height) {
  const GLsizei w = static_cast<GLsizei>(parameters_.BackBufferWidth);
  const GLsizei h = static_cast<GLsizei>(parameters_.BackBufferHeight);
  if (gammaIdentity_ && width == w && height == h) {
    // Same size and an identity ramp: a copy shows the frame, flipped to the window's rows.
    cache_.Scissor(false);
    GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER,
                          samples_ > 0 ? resolveFbo_ : FramebufferFor(backBuffer_, autoDepth_)));
    GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
    GLC(glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST));
    GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
    cache_.BindFramebuffer(0);
    GLC(glBindFramebuffer(GL_FRAMEBUFFER, 0));
    return;
  }
  cache_.BindFramebuffer(0);
  cache_.Viewport(0, 0, width, height);
  cache_.Scissor(false);
  cache_.Blend(false);
  cache_.DepthTest(false);
  cache_.Cull(false);
  cache_.ColorMask(true, true, true, true);
  cache_.UseProgram(presentProgram_);
  cache_.BindTexture(2, samples_ > 0 ? resolveTexture_ : backBuffer_->ColorTexture());
  cache_.BindSampler(2, 0);
  cache_.BindTexture(3, gammaTexture_);
  cache_.BindSampler(3, 0);
  cache_.BindVertexArray(presentVao_);
  GLC(glDrawArrays(GL_TRIANGLES, 0, 3));
}

HRESULT GlDevice::Present(const RECT*, const RECT*, HWND, const void*) {
  COUNT_CALL();
  if (core_.InScene()) return D3DERR_INVALIDCALL;
  if (WindowUnusable()) {
    cooperative_ = D3DERR_DEVICELOST;
    return D3DERR_DEVICELOST;
  }
  if (cooperative_ != D3D_OK) return D3DERR_DEVICELOST;
  MakeCurrent();
  if (scenePhase_) EndScenePhase();  // no overlay was drawn
  ResolveBackBuffer();
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  UpdateGammaTexture();
  if (!PresentScaledScene(width, height)) {
    UpscaleRest();
    DrawPresentPass(width, height);
  }
  const GlBackendOptions& options = d3d_->Options();
  if (options.presentObserver) {
    PresentedFrameImpl frame;
    frame.width = static_cast<UINT>(width);
    frame.height = static_cast<UINT>(height);
    options.presentObserver(frame);
    cache_.BindFramebuffer(0);
  }
  SDL_GL_SwapWindow(window_);
  if (options.headless) GLC(glFinish());
  ++GlBackendCounters().frames;
  EndFrameScale();
  return D3D_OK;
}
