/*
 * Compiles GLSL, links it and keeps the results in three maps: fixed vertex shaders, fragment
 * shaders, and programs under the vertex key followed by the fragment key's bytes. A caller tries
 * Find first and calls Make on a miss, since Make links without looking for an existing program.
 * Make reuses shaders already compiled and hands the pair to Link, which also serves callers with
 * shaders of their own. DropProgramsOf relies on the text form of translated shader keys to find
 * their programs.
 */
#include "platform/d3d8/gl/gl_program_cache.h"

#include <SDL.h>

#include <cstring>
#include <type_traits>

#include "platform/d3d8/gl/gl_counters.h"

namespace {

// A key's bytes; a key type with padding would carry whatever the stack held there and
// compile the same program again under a new name.
template <typename T>
std::string Bytes(const T& value) {
  // Keys are compared byte by byte, so two equal keys must have identical bytes.
  static_assert(std::has_unique_object_representations_v<T>, "key with padding bytes");
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

constexpr std::uint32_t Bit(unsigned location) { return std::uint32_t{1} << location; }

// The attributes a fixed-function vertex shader reads that a layout may leave without an array.
std::uint32_t ConstantReadsOf(const std::string& vertexKey) {
  // Only keys from FixedVertexKeyOf start with F and hold a whole FixedVertexKey; a translated
  // shader's key starts with S and yields 0.
  if (vertexKey.empty() || vertexKey[0] != 'F' || vertexKey.size() < 1 + sizeof(FixedVertexKey)) {
    return 0;
  }
  FixedVertexKey k;
  // The bytes are copied out because offset 1 in the string need not be aligned for the struct.
  std::memcpy(&k, vertexKey.data() + 1, sizeof k);
  std::uint32_t reads = Bit(kAttribDiffuse);
  for (std::uint8_t set : k.texSource) {
    // Sources 0 and 1 add the bits kAttribTex0 and kAttribTex0 + 1 to the diffuse bit; values of 8
    // and up name no coordinate set here and add nothing.
    if (set < 8) reads |= Bit(kAttribTex0 + set);
  }
  return reads;
}

}  // namespace

std::string GlProgramCache::ShaderVertexKey(DWORD handle) {
  // The closing bar ends the number, so the prefix for handle 1, "S1|", does not match the keys of
  // handle 12, "S12|...".
  return "S" + std::to_string(handle) + "|";
}

std::string GlProgramCache::FixedVertexKeyOf(const FixedVertexKey& key) {
  return "F" + Bytes(key) + "|";
}

GLuint GlProgramCache::CompileShader(GLenum kind, const std::string& source) {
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

bool GlProgramCache::Link(GLuint vertexShader, GLuint fragmentShader, GlProgram& out) {
  const GLuint program = GLC(glCreateProgram());
  GLC(glAttachShader(program, vertexShader));
  GLC(glAttachShader(program, fragmentShader));
  // Output locations take effect at link time, so this has to precede glLinkProgram.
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
    return false;
  }
  // A shader stays alive while attached, even after glDeleteShader. Detaching lets its owner free
  // it while the linked program goes on working.
  GLC(glDetachShader(program, vertexShader));
  GLC(glDetachShader(program, fragmentShader));
  GlProgram p;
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
  // glUniform1i acts on the program in use, so the program is bound before its samplers are set.
  cache_.UseProgram(program);
  const GLint tex0 = loc("uTex0"), tex1 = loc("uTex1");
  if (tex0 >= 0) GLC(glUniform1i(tex0, 0));
  if (tex1 >= 0) GLC(glUniform1i(tex1, 1));
  out = p;
  return true;
}

GlProgram* GlProgramCache::Find(const std::string& vertexKey, const FragmentKey& fragment) {
  auto found = programs_.find(vertexKey + Bytes(fragment));
  // References into an unordered_map survive later insertions, so the pointer stays good until
  // DropProgramsOf or Release erases the entry.
  return found != programs_.end() ? &found->second : nullptr;
}

bool GlProgramCache::Has(const std::string& vertexKey, const FragmentKey& fragment) const {
  return programs_.count(vertexKey + Bytes(fragment)) != 0;
}

GlProgram* GlProgramCache::Make(const std::string& vertexKey, GLuint vertexShader,
                                const FixedVertexKey& fixed, const FragmentKey& fragment,
                                int sampledStages) {
  // A non-zero vertexShader is used as given and never stored or deleted here, so it stays the
  // caller's. For 0, the fixed shader is looked up by vertexKey, which must therefore describe the
  // same state as `fixed`.
  if (vertexShader == 0) {
    auto v = fixedVertexShaders_.find(vertexKey);
    if (v == fixedVertexShaders_.end()) {
      vertexShader = CompileShader(GL_VERTEX_SHADER, FixedVertexGlsl(fixed));
      if (vertexShader == 0) return nullptr;
      fixedVertexShaders_[vertexKey] = vertexShader;
    } else {
      vertexShader = v->second;
    }
  }
  const std::string fragmentKey = Bytes(fragment);
  GLuint fragmentShader = 0;
  auto f = fragmentShaders_.find(fragmentKey);
  if (f == fragmentShaders_.end()) {
    fragmentShader = CompileShader(GL_FRAGMENT_SHADER, FragmentGlsl(fragment));
    // Failures are not cached, so another call compiles again; a vertex shader compiled above
    // stays in its map for that call.
    if (fragmentShader == 0) return nullptr;
    fragmentShaders_[fragmentKey] = fragmentShader;
  } else {
    fragmentShader = f->second;
  }
  GlProgram linked;
  if (!Link(vertexShader, fragmentShader, linked)) return nullptr;
  linked.constantReads = ConstantReadsOf(vertexKey);
  // `program` refers to the stored entry, so sampledStages is set on the map's copy and the
  // returned pointer leads to it.
  GlProgram& program = programs_[vertexKey + fragmentKey] = linked;
  program.sampledStages = sampledStages;
  return &program;
}

void GlProgramCache::DropProgramsOf(DWORD handle) {
  const std::string prefix = ShaderVertexKey(handle);
  for (auto p = programs_.begin(); p != programs_.end();) {
    if (p->first.compare(0, prefix.size(), prefix) == 0) {
      // GL puts off deleting a program that is in use, and the cache could go on holding its name,
      // so none is left in use first.
      cache_.UseProgram(0);
      GLC(glDeleteProgram(p->second.program));
      p = programs_.erase(p);
    } else {
      ++p;
    }
  }
}

void GlProgramCache::Release() {
  // Every pointer that Find or Make returned is dangling once the maps are cleared. Translated
  // vertex shaders are not in these maps and are left to their owner.
  for (auto& entry : programs_) GLC(glDeleteProgram(entry.second.program));
  for (auto& entry : fixedVertexShaders_) GLC(glDeleteShader(entry.second));
  for (auto& entry : fragmentShaders_) GLC(glDeleteShader(entry.second));
  programs_.clear();
  fixedVertexShaders_.clear();
  fragmentShaders_.clear();
}
