// The draw path of the GL device: the program for the states in force (from the program
// cache), uniforms uploaded only when their inputs changed, samplers, raster state, the vertex
// layout, and the draws.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d8/device_core_checks.h"
#include "platform/d3d8/device_state_defaults.h"
#include "platform/d3d8/gl/gl_counters.h"
#include "platform/d3d8/gl/gl_device.h"
#include "platform/d3d8/primitive_counts.h"

namespace {

// Counts calls, not draws: the draw methods run it before their argument checks, so a rejected
// call is counted too.
#define COUNT_CALL() (++GlBackendCounters().deviceCalls)

// The product a * b, for Direct3D's row vectors (v * a * b): the left matrix acts first, so the
// order is world, view, projection. Swapping the arguments gives a different transform.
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

// Unpacks a colour stored as ARGB, alpha in the top byte, into the RGBA order GL uniforms take,
// each channel from 0 to 1. For example 0x80FF0000 becomes (1, 0, 0, 0.502).
void ColorOf(D3DCOLOR c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>((c >> 24) & 0xFF) / 255.0f;
}

// The `source` flag matters for the two BOTH values, which name a pair of factors in one state:
// BOTHSRCALPHA gives SRC_ALPHA on the source side and ONE_MINUS_SRC_ALPHA on the destination side.
// An unknown value falls back to ONE and ZERO, which is the same as no blending.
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

// D3DCMP_ALWAYS has no case of its own; it shares the default with unknown values, which therefore
// pass every fragment.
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

// Wrap and every mode not listed repeat. Clamp goes to the edge texel, so the border colour is
// reached through D3DTADDRESS_BORDER alone, which is what borderSamplers_ relies on.
GLenum AddressMode(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

// Triangle lists take the default, as would an unknown type. The vertex count is worked out
// separately from the primitive count, so a new type needs an entry in both places.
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

}  // namespace

namespace {

// An op's argument it does not read is no part of its code.
void DropUnreadArguments(std::uint8_t op, std::uint8_t& arg1, std::uint8_t& arg2) {
  // Zeroing stale arguments lets equal shaders share a key: SELECTARG1 with arg2 left at DIFFUSE
  // or at CURRENT both end with arg2 = 0 and find the same program.
  if (op == D3DTOP_DISABLE) arg1 = arg2 = 0;
  if (op == D3DTOP_SELECTARG1) arg2 = 0;
  if (op == D3DTOP_SELECTARG2) arg1 = 0;
}

// True when a stage leaves CURRENT as it is, given that its texture reads white (no texture
// bound): the op selects CURRENT, or modulates it with the texture.
bool KeepsCurrent(DWORD op, DWORD arg1, DWORD arg2) {
  // The arguments are compared whole, so one carrying a modifier such as D3DTA_COMPLEMENT does not
  // count as plain CURRENT, and the stage is kept.
  switch (op) {
    case D3DTOP_SELECTARG1: return arg1 == D3DTA_CURRENT;
    case D3DTOP_SELECTARG2: return arg2 == D3DTA_CURRENT;
    case D3DTOP_MODULATE:
      return (arg1 == D3DTA_CURRENT && arg2 == D3DTA_TEXTURE) ||
             (arg1 == D3DTA_TEXTURE && arg2 == D3DTA_CURRENT);
    default: return false;
  }
}

// Lists the factors that use the fragment's own alpha. The DESTALPHA pair is absent because it
// reads the alpha already in the target.
bool ReadsSourceAlpha(DWORD blend) {
  return blend == D3DBLEND_SRCALPHA || blend == D3DBLEND_INVSRCALPHA ||
         blend == D3DBLEND_SRCALPHASAT || blend == D3DBLEND_BOTHSRCALPHA ||
         blend == D3DBLEND_BOTHINVSRCALPHA;
}

// Formats outside this list count as storing no alpha. BuildProgram may then leave out stage 0's
// alpha op, so a target format that does store alpha has to be named here or its alpha channel
// would receive the wrong values.
bool FormatHasAlpha(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4;
}

}  // namespace

// The program for the current states. The last one serves until a state in its key changes.
GlProgram* GlDevice::ProgramForDraw() {
  // Whatever BuildProgram reads has to set programDirty_ when it changes: the vertex format or
  // shader handle, stage and render states, whether stage 1 has a texture, the depth surface, and
  // the render target's format. A change that skips the flag leaves the next draw with the old
  // program.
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
  // For example, MODULATE of TEXTURE and CURRENT with no texture bound is white times CURRENT,
  // which is CURRENT. Colour and alpha must both pass through; a disabled alpha op does so by
  // itself.
  const bool stage1Idle =
      textures_[1] == nullptr &&
      KeepsCurrent(st1[D3DTSS_COLOROP], st1[D3DTSS_COLORARG1], st1[D3DTSS_COLORARG2]) &&
      (st1[D3DTSS_ALPHAOP] == D3DTOP_DISABLE ||
       KeepsCurrent(st1[D3DTSS_ALPHAOP], st1[D3DTSS_ALPHAARG1], st1[D3DTSS_ALPHAARG2]));
  // Stage 1 depends on stage 0, so the pair can be off/off, on/off or on/on, but never off/on. The
  // stage count handed to Make at the end relies on this.
  const bool enabled[2] = {stage0, stage0 && st1[D3DTSS_COLOROP] != D3DTOP_DISABLE && !stage1Idle};
  const GlVertexShader* vs = nullptr;
  std::string vertexKey;
  FixedVertexKey fixed;
  if (programmable) {
    // Without a compiled shader object there is no program to link: the null result makes
    // PrepareDraw fail, and the draw returns D3DERR_INVALIDCALL.
    vs = &shaders_[core_.VertexShader()];
    if (vs->shader == 0) return nullptr;
    vertexKey = GlProgramCache::ShaderVertexKey(core_.VertexShader());
  } else {
    const DWORD fvf = core_.VertexShader();
    const bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    const bool normal = (fvf & D3DFVF_NORMAL) != 0;
    const bool diffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    // The number of coordinate sets sits in a bit field of the format: D3DFVF_TEX2 is 0x200, which
    // masks and shifts to 2, so sets 0 and 1 exist.
    const UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    fixed.pretransformed = rhw ? 1 : 0;
    fixed.specular = (fvf & D3DFVF_SPECULAR) != 0 ? 1 : 0;
    // Lighting needs a normal and untransformed positions. When it is off, the light, normalise
    // and material source fields keep their defaults, so changes to those states do not create
    // further programs.
    fixed.lighting = core_.RenderState(D3DRS_LIGHTING) && normal && !rhw;
    if (fixed.lighting) {
      fixed.lightOn = core_.FirstLightOn() != nullptr ? 1 : 0;
      fixed.normalize = core_.RenderState(D3DRS_NORMALIZENORMALS) ? 1 : 0;
      // A material source naming a colour the format lacks takes the material's own.
      const bool colorVertex = core_.RenderState(D3DRS_COLORVERTEX) != 0 && diffuse;
      fixed.diffuseFromVertex =
          colorVertex && core_.RenderState(D3DRS_DIFFUSEMATERIALSOURCE) == D3DMCS_COLOR1;
      fixed.ambientFromVertex =
          colorVertex && core_.RenderState(D3DRS_AMBIENTMATERIALSOURCE) == D3DMCS_COLOR1;
      fixed.emissiveFromVertex =
          colorVertex && core_.RenderState(D3DRS_EMISSIVEMATERIALSOURCE) == D3DMCS_COLOR1;
    }
    // The mask removes D3DTTFF_PROJECTED (256) and keeps the coordinate count: COUNT2 with
    // PROJECTED is 0x102 and gives 2. Counts 0 and 1 are treated as no transform, as are
    // pretransformed vertices and a disabled stage 0.
    const DWORD flags = core_.StageState(0, D3DTSS_TEXTURETRANSFORMFLAGS) & 0xFF;
    fixed.texTransformCount =
        rhw || !stage0 ? 0 : static_cast<std::uint8_t>(flags >= 2 ? flags : 0);
    for (int s = 0; s < 2; ++s) {
      if (!enabled[s]) continue;
      // The low three bits hold the set number; the coordinate generation flags lie higher up and
      // are dropped here.
      const UINT set = core_.StageState(s, D3DTSS_TEXCOORDINDEX) & 0x7;
      // An absent set reads its attribute's constant (0, 0, 0, 1); only the transformed
      // stage 0 sees more of it than (0, 0), and there it must read exactly that.
      if (set >= texCount && s == 0 && fixed.texTransformCount != 0) continue;
      fixed.texSource[s] = static_cast<std::uint8_t>(set);
    }
    vertexKey = GlProgramCache::FixedVertexKeyOf(fixed);
  }
  FragmentKey frag;
  for (int s = 0; s < 2; ++s) {
    frag.colorOp[s] = static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_COLOROP));
    frag.colorArg1[s] = static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_COLORARG1));
    frag.colorArg2[s] = static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_COLORARG2));
    frag.alphaOp[s] = static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_ALPHAOP));
    frag.alphaArg1[s] = static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_ALPHAARG1));
    frag.alphaArg2[s] = static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_ALPHAARG2));
    // With fixed function the vertex key's texSource has already routed the chosen set to stage s,
    // so the fragment side reads slot s whatever TEXCOORDINDEX says. A vertex shader writes its
    // own outputs, so there the fragment key has to hold the choice, limited to set 0 or 1.
    frag.coordSet[s] =
        programmable ? static_cast<std::uint8_t>(core_.StageState(s, D3DTSS_TEXCOORDINDEX) & 1)
                     : static_cast<std::uint8_t>(s);
    DropUnreadArguments(frag.colorOp[s], frag.colorArg1[s], frag.colorArg2[s]);
    DropUnreadArguments(frag.alphaOp[s], frag.alphaArg1[s], frag.alphaArg2[s]);
  }
  // Clears what the unread stages left in the key. This has to come before the alpha test, fog and
  // discard fields are filled in, because resetting the whole key later would lose them.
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
  // A test that always passes needs no code, so it shares the key value of a disabled test.
  if (frag.alphaFunc == D3DCMP_ALWAYS) frag.alphaFunc = 0;
  frag.fog = core_.RenderState(D3DRS_FOGENABLE) ? 1 : 0;
  {
    // With SRCALPHA and INVSRCALPHA, alpha 0 gives 0 * source + 1 * target, which leaves the
    // colour as it was, but the fragment would still write its depth. Depth writing is therefore
    // part of the question whether it can be discarded.
    const bool depthWrite = depthStencil_ != nullptr &&
                            core_.RenderState(D3DRS_ZENABLE) != D3DZB_FALSE &&
                            core_.RenderState(D3DRS_ZWRITEENABLE) != FALSE;
    frag.discardZeroAlpha =
        d3d_->Options().discardNoOpFragments &&
        NoOpAtZeroAlpha(core_.RenderState(D3DRS_ALPHABLENDENABLE) != FALSE,
                        core_.RenderState(D3DRS_SRCBLEND), core_.RenderState(D3DRS_DESTBLEND),
                        depthWrite, core_.RenderState(D3DRS_STENCILENABLE) != FALSE);
  }
  // A one-stage cascade's alpha that no alpha test, no blend factor and no target channel
  // takes is never seen, so every program that differs only in stage 0's alpha op draws the
  // same pixels: the current one if it is such (no program switch), else the one made for
  // this alpha op, else one that leaves the op out (the fragment keeps the diffuse alpha).
  const bool blend = core_.RenderState(D3DRS_ALPHABLENDENABLE) != FALSE;
  // For example, on an X8R8G8B8 target with ONE/ONE blending, no alpha test and one stage, nothing
  // reads the alpha, so MODULATE and SELECTARG1 as alpha ops draw the same pixels. With a second
  // stage on, stage 0's alpha counts as seen, since that stage may use it.
  const bool alphaSeen = frag.alphaFunc != 0 || enabled[1] ||
                         FormatHasAlpha(renderTarget_->Desc().Format) ||
                         (blend && (ReadsSourceAlpha(core_.RenderState(D3DRS_SRCBLEND)) ||
                                    ReadsSourceAlpha(core_.RenderState(D3DRS_DESTBLEND))));
  if (enabled[0] && !alphaSeen) {
    // Borrows the current program's alpha op and compares everything else. The null check on
    // currentProgram_ matters because the saved keys are stored before Make runs, so after a
    // failed build they describe a program that does not exist.
    FragmentKey withCurrentAlpha = frag;
    withCurrentAlpha.alphaOp[0] = currentFrag_.alphaOp[0];
    withCurrentAlpha.alphaArg1[0] = currentFrag_.alphaArg1[0];
    withCurrentAlpha.alphaArg2[0] = currentFrag_.alphaArg2[0];
    if (currentProgram_ != nullptr && currentVertexKey_ == vertexKey &&
        withCurrentAlpha == currentFrag_) {
      return currentProgram_;
    }
    if (!programs_.Has(vertexKey, frag)) {
      frag.alphaOp[0] = D3DTOP_DISABLE;
      frag.alphaArg1[0] = frag.alphaArg2[0] = 0;
    }
  }
  // Saved after the alpha op may have been dropped, so these are the keys the program is really
  // cached under and the comparison above stays true on the next build.
  currentVertexKey_ = vertexKey;
  currentFrag_ = frag;
  if (GlProgram* found = programs_.Find(vertexKey, frag)) return found;
  return programs_.Make(vertexKey, programmable ? vs->shader : 0, fixed, frag,
                        enabled[1]   ? 2
                        : enabled[0] ? 1
                                     : 0);
}

// Each program remembers the version of each group it last received, so switching between programs
// uploads only what changed since that program was last used. A setter that changes an input
// without bumping the device's version leaves stale values in programs that already have it. The
// program must be in use first, since glUniform writes to the current one.
void GlDevice::UploadUniforms(GlProgram& p, bool pretransformed) {
  if (p.transformVersion != transformVersion_) {
    p.transformVersion = transformVersion_;
    if (p.world >= 0)
      GLC(glUniformMatrix4fv(p.world, 1, GL_FALSE, &core_.Transform(D3DTS_WORLD).m[0][0]));
    // The matrices go up untransposed: Direct3D's rows become GLSL's columns, so matrix * vector
    // in the shader equals Direct3D's vector * matrix.
    const D3DMATRIX worldView = Multiply(core_.Transform(D3DTS_WORLD), core_.Transform(D3DTS_VIEW));
    if (p.worldView >= 0) GLC(glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]));
    if (p.worldViewProj >= 0) {
      const D3DMATRIX wvp = Multiply(worldView, core_.Transform(D3DTS_PROJECTION));
      GLC(glUniformMatrix4fv(p.worldViewProj, 1, GL_FALSE, &wvp.m[0][0]));
    }
    if (p.texMatrix0 >= 0)
      GLC(glUniformMatrix4fv(p.texMatrix0, 1, GL_FALSE, &core_.Transform(D3DTS_TEXTURE0).m[0][0]));
  }
  // Programs with neither location skip the group. Once inside, single locations may still be -1,
  // which GL ignores without an error.
  if (p.lightVersion != lightVersion_ && (p.lightDir >= 0 || p.ambient >= 0)) {
    p.lightVersion = lightVersion_;
    const D3DLIGHT8* on = core_.FirstLightOn();
    // With no light on, light 0 fills the uniforms; the vertex key's lightOn field tells the two
    // cases apart.
    const D3DLIGHT8 light = on != nullptr ? *on : core_.Light(0);
    // Direct3D's direction points away from the light, so it is negated to point towards it, then
    // brought to length 1. A zero direction stays zero instead of being divided by its length.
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
    // The reference goes up on the 0 to 255 scale, unlike the colours, so the shader's alpha has
    // to be brought to that scale before the comparison.
    if (p.alphaRef >= 0)
      GLC(glUniform1f(p.alphaRef, static_cast<float>(core_.RenderState(D3DRS_ALPHAREF) & 0xFF)));
    if (p.fogColor >= 0) {
      ColorOf(core_.RenderState(D3DRS_FOGCOLOR), c);
      GLC(glUniform4fv(p.fogColor, 1, c));
      // Fog start and end are floats whose bits are kept in a DWORD state, so they are
      // reinterpreted, not converted as numbers.
      GLC(glUniform2f(p.fogRange, StateAsFloat(core_.RenderState(D3DRS_FOGSTART)),
                      StateAsFloat(core_.RenderState(D3DRS_FOGEND))));
    }
  }
  if (p.viewportVersion != viewportVersion_ && (p.viewport >= 0 || p.halfPixel >= 0)) {
    p.viewportVersion = viewportVersion_;
    // Clip space is 2 units wide, so one pixel is 2 / width and half of one is 1 / width: 1/640
    // for a 640 pixel target, 1/320 when the scene is drawn at half scale. A change of scale or
    // target therefore has to bump viewportVersion_ just as a new viewport does. The minimum of 1
    // prevents division by zero.
    if (p.halfPixel >= 0) {
      // Half a pixel of the target drawn to, which is smaller while the scene is scaled.
      GLint r[4];
      TargetRect(static_cast<LONG>(core_.Viewport().X), static_cast<LONG>(core_.Viewport().Y),
                 static_cast<LONG>(core_.Viewport().Width),
                 static_cast<LONG>(core_.Viewport().Height), r);
      GLC(glUniform2f(p.halfPixel, 1.0f / static_cast<float>(std::max<GLint>(r[2], 1)),
                      1.0f / static_cast<float>(std::max<GLint>(r[3], 1))));
    }
    // This one stays in Direct3D's own pixels, whatever the render scale.
    if (p.viewport >= 0)
      GLC(glUniform4f(p.viewport, static_cast<float>(core_.Viewport().X),
                      static_cast<float>(core_.Viewport().Y),
                      static_cast<float>(core_.Viewport().Width),
                      static_cast<float>(core_.Viewport().Height)));
  }
  // The whole register file goes up even if one register changed, once for each program that reads
  // constants.
  if (p.constants >= 0 && p.constantVersion != constantVersion_) {
    p.constantVersion = constantVersion_;
    GLC(glUniform4fv(p.constants, kVertexShaderConstantRegisters, core_.Constants()));
  }
}

void GlDevice::BindVertexLayout(GLuint buffer, UINT stride) {
  BindVertexLayout(buffer, stride, indices_ != nullptr ? indices_->Name() : 0);
}

// Reads currentProgram_ for the constants the shader uses, so it has to run after PrepareDraw has
// chosen the program. A shader handle must still be in shaders_, as `at` throws otherwise.
void GlDevice::BindVertexLayout(GLuint buffer, UINT stride, GLuint indexBuffer) {
  const DWORD format = core_.VertexShader();
  const VertexDeclaration* declaration =
      IsVertexShaderHandle(format) ? &shaders_.at(format).declaration : nullptr;
  layouts_.Bind(buffer, stride, indexBuffer, format, declaration,
                currentProgram_ != nullptr ? currentProgram_->constantReads : 0);
}

namespace {

// Trilinear sampling of a mip-mapped texture is anisotropic where the context offers it, so
// ground seen at a grazing angle stays sharp: up to `trilinear`, or the stage's MAXANISOTROPY
// when it asks for the anisotropic filter itself.
GLfloat SamplerAnisotropy(DWORD minFilter, DWORD mipFilter, DWORD maxAnisotropy, GLfloat trilinear,
                          GLfloat most) {
  // The filter starts at 1, meaning isotropic, and the result never exceeds what the context
  // offers: a wanted 8 stays 8 where the limit is 16 and becomes 1 where it is 1. A MAXANISOTROPY
  // of 0 is raised to 1.
  GLfloat wanted = 1;
  if (minFilter == D3DTEXF_ANISOTROPIC)
    wanted = static_cast<GLfloat>(std::max<DWORD>(1, maxAnisotropy));
  else if (minFilter == D3DTEXF_LINEAR && mipFilter >= D3DTEXF_LINEAR)
    wanted = trilinear;
  return std::min(wanted, most);
}

// Used when the trilinearAnisotropy option is not positive and the renderer runs on a GPU; a
// software renderer gets 1, since it would pay for the extra samples on the CPU.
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
    // One byte per state: wrap on both axes (1, 1), linear min, mag and mip (2, 2, 2) and
    // anisotropy 1 pack to 0x010202020101. The mip filter counts as 0 for a one-level texture, so
    // such textures share a sampler whatever that state holds. Any further state applied to the
    // sampler below has to join the key, or two different settings would share one object.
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
      // A one-level texture gets no mipmap filter, since GL treats a texture with missing levels
      // as incomplete unless its maximum level is set.
      const DWORD mip = mipmapped ? st[D3DTSS_MIPFILTER] : D3DTEXF_NONE;
      GLenum minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
      // In GL's names the first word filters within a level and the last between levels: linear
      // min with point mip is LINEAR_MIPMAP_NEAREST. The anisotropic filter counts as linear here,
      // and its degree is set separately below.
      if (mip == D3DTEXF_POINT)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      if (mip >= D3DTEXF_LINEAR)
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      GLC(glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter)));
      GLC(glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                              st[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST));
      GLC(glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S,
                              static_cast<GLint>(AddressMode(st[D3DTSS_ADDRESSU]))));
      GLC(glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T,
                              static_cast<GLint>(AddressMode(st[D3DTSS_ADDRESSV]))));
      const int asked = d3d_->Options().trilinearAnisotropy;
      const GLfloat trilinear = asked > 0 ? static_cast<GLfloat>(asked)
                                          : (Caps().softwareRenderer ? 1 : kGpuTrilinearAnisotropy);
      const GLfloat anisotropy = SamplerAnisotropy(
          st[D3DTSS_MINFILTER], mip, st[D3DTSS_MAXANISOTROPY], trilinear, Caps().maxAnisotropy);
      if (anisotropy > 1)
        GLC(glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy));
      samplers_[key] = sampler;
      // Remembered so that a later draw with no texture on the stage knows it cannot leave this
      // sampler bound over the white texture.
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
  // Without a depth surface the test is off whatever ZENABLE says. The compare function is then
  // left alone and set again by the next draw that tests depth.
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
  // The two culling modes must map to opposite GL faces. Any value other than NONE and CW culls as
  // CCW does.
  switch (core_.RenderState(D3DRS_CULLMODE)) {
    case D3DCULL_NONE: cache_.Cull(false); break;
    case D3DCULL_CW:
      cache_.Cull(true);
      cache_.CullFace(GL_FRONT);
      break;
    default:
      cache_.Cull(true);
      cache_.CullFace(GL_BACK);
      break;
  }
  // The bits are red 1, green 2, blue 4 and alpha 8, so a mask of 7 writes colour and leaves the
  // target's alpha alone.
  const DWORD mask = core_.RenderState(D3DRS_COLORWRITEENABLE);
  cache_.ColorMask(mask & 1, mask & 2, mask & 4, mask & 8);
  cache_.Multisample(core_.RenderState(D3DRS_MULTISAMPLEANTIALIAS) != FALSE);
}

// Everything the draw kinds share, up to but not including the vertex layout. The argument check
// comes before MakeCurrent, so a bad call touches no GL state. The program is chosen next because
// the uniforms, samplers and vertex layout all depend on it, and it is put in use before its
// uniforms are uploaded. On false the caller must not draw.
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
  // Two listed triangles from vertex 4 at a stride of 32 read up to byte (4 + 6) * 32 = 320, so
  // the buffer must hold at least that much.
  if (!VerticesInside(startVertex, PrimitiveVertexCount(type, primitiveCount), stride0_,
                      stream0_->Size())) {
    return D3DERR_INVALIDCALL;  // GL must never read past the buffer
  }
  // Runs before PrepareDraw, so this draw's own target, program and states are set last. The
  // pointer is moved to the first vertex drawn; with no CPU copy it stays null, which stands for
  // anywhere in the viewport.
  if (scaled_.Held()) {
    const BYTE* bytes = stream0_->CpuCopy();
    PrepareOverlayDraw(type,
                       bytes ? bytes + static_cast<std::size_t>(startVertex) * stride0_ : nullptr,
                       PrimitiveVertexCount(type, primitiveCount), stride0_);
  }
  if (!PrepareDraw(type, primitiveCount, mode, count)) return D3DERR_INVALIDCALL;
  // A triangle list may have an indexed form with its own vertex and index buffers. It already
  // covers the range from startVertex, so the draw begins at index 0 with the same count; a null
  // result falls through to the plain draw.
  if (type == D3DPT_TRIANGLELIST) {
    if (const GlWeldedList* welded =
            stream0_->WeldedList(startVertex, static_cast<UINT>(count), stride0_)) {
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
  // Indices are 16 bits, hence the size of 2. The base is widened to 64 bits before minIndex is
  // added so that the sum cannot wrap. With base 100, minIndex 4 and 20 vertices, the range
  // checked is vertices 104 to 123.
  if (!VerticesInside(startIndex, PrimitiveVertexCount(type, primitiveCount), 2,
                      indices_->Size()) ||
      !VerticesInside(static_cast<std::uint64_t>(baseVertexIndex_) + minIndex, vertexCount,
                      stride0_, stream0_->Size())) {
    return D3DERR_INVALIDCALL;
  }
  if (scaled_.Held()) {
    const BYTE* bytes = stream0_->CpuCopy();
    const std::size_t first = static_cast<std::size_t>(baseVertexIndex_) + minIndex;
    PrepareOverlayDraw(type, bytes ? bytes + first * stride0_ : nullptr, vertexCount, stride0_);
  }
  if (!PrepareDraw(type, primitiveCount, mode, count)) return D3DERR_INVALIDCALL;
  stream0_->Flush();
  indices_->Flush();
  BindVertexLayout(stream0_->Name(), stride0_);
  // The range is given before the base vertex is added: minIndex 4 with 20 vertices is 4 to 23.
  // With no vertices the end stays at minIndex instead of wrapping below it. The start is a byte
  // offset into the index buffer, so startIndex 6 becomes 12.
  GLC(glDrawRangeElementsBaseVertex(
      mode, minIndex, minIndex + (vertexCount > 0 ? vertexCount - 1 : 0), count, GL_UNSIGNED_SHORT,
      reinterpret_cast<const void*>(static_cast<std::uintptr_t>(startIndex) * 2),
      static_cast<GLint>(baseVertexIndex_)));
  return D3D_OK;
}

// Reads count * stride bytes from vertexData. They are copied into upBuffer_ during the call, so
// the caller may reuse its memory on return.
HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                  const void* vertexData, UINT stride) {
  COUNT_CALL();
  GLenum mode;
  GLsizei count;
  if (vertexData == nullptr || stride == 0) return D3DERR_INVALIDCALL;
  if (scaled_.Held()) {
    PrepareOverlayDraw(type, static_cast<const BYTE*>(vertexData),
                       PrimitiveVertexCount(type, primitiveCount), stride);
  }
  if (!PrepareDraw(type, primitiveCount, mode, count)) return D3DERR_INVALIDCALL;
  GLC(glBindBuffer(GL_ARRAY_BUFFER, upBuffer_));
  // New storage on each call lets GL keep the old contents for draws still in flight instead of
  // waiting for them.
  GLC(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * stride, vertexData,
                   GL_STREAM_DRAW));
  // The indices are hidden so that the layout is bound without an index buffer, then put back. The
  // pointer is only borrowed, so the reference held on it does not change.
  GlIndexBuffer* savedIndices = indices_;
  indices_ = nullptr;
  BindVertexLayout(upBuffer_, stride);
  indices_ = savedIndices;
  GLC(glDrawArrays(mode, 0, count));
  // As documented, a user-pointer draw leaves stream 0 unbound.
  AssignReference(stream0_, static_cast<GlVertexBuffer*>(nullptr));
  // With the stride at 0 as well, DrawPrimitive and DrawIndexedPrimitive fail until a stream is
  // set again.
  stride0_ = 0;
  return D3D_OK;
}
