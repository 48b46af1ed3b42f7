#pragma once
// The GL programs of the device, found by key or compiled and linked once: a fixed-function
// vertex shader per FixedVertexKey, a fragment shader per FragmentKey, and a program per pair
// (a translated vs.1.1 shader stands in for the fixed vertex shader where one is current).
// Keys hold only what changes a shader's code, so states that differ in nothing a shader
// computes share a program.

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/d3d8/d3d8_types.h"
#include "platform/d3d8/gl/fixed_function_glsl.h"
#include "platform/d3d8/gl/gl_state_cache.h"

struct GlProgram {
  GLuint program = 0;
  // Uniform locations (-1 when the program lacks one).
  GLint halfPixel = -1;
  GLint world = -1, worldView = -1, worldViewProj = -1, texMatrix0 = -1, viewport = -1;
  GLint lightDir = -1, lightDiffuse = -1, lightAmbient = -1;
  GLint matDiffuse = -1, matAmbient = -1, matEmissive = -1, ambient = -1;
  GLint tfactor = -1, alphaRef = -1, fogColor = -1, fogRange = -1, constants = -1;
  // Versions of the uniform groups last uploaded to this program.
  std::uint64_t transformVersion = 0, lightVersion = 0, fragmentVersion = 0, viewportVersion = 0;
  std::uint64_t constantVersion = 0;
  // Attribute locations the program reads that a vertex layout may leave without an array:
  // those read the constant the device keeps in them.
  std::uint32_t constantReads = 0;
  int sampledStages = 0;  // texture stages the fragment shader samples (0 to 2)
};

class GlProgramCache {
 public:
  explicit GlProgramCache(GlStateCache& cache) : cache_(cache) {}

  // The vertex half of a program's key: a translated shader by its handle, or a fixed one.
  static std::string ShaderVertexKey(DWORD handle);
  static std::string FixedVertexKeyOf(const FixedVertexKey& key);

  // 0 when the source does not compile (the log says why).
  static GLuint CompileShader(GLenum kind, const std::string& source);
  // Links the two and looks up the uniforms; false when they do not link. Leaves the program in
  // use, its samplers on units 0 and 1.
  bool Link(GLuint vertexShader, GLuint fragmentShader, GlProgram& out);

  // The cached program of the pair, or null.
  GlProgram* Find(const std::string& vertexKey, const FragmentKey& fragment);
  bool Has(const std::string& vertexKey, const FragmentKey& fragment) const;
  // Compiles what the pair lacks and links it: `vertexShader` is the translated shader, or 0 to
  // use the fixed one `fixed` describes. Null when a shader fails.
  GlProgram* Make(const std::string& vertexKey, GLuint vertexShader, const FixedVertexKey& fixed,
                  const FragmentKey& fragment, int sampledStages);
  // Deletes the programs linked with a translated shader about to go.
  void DropProgramsOf(DWORD handle);
  // Deletes every GL object (the context is current).
  void Release();

 private:
  GlStateCache& cache_;
  std::unordered_map<std::string, GlProgram> programs_;
  std::unordered_map<std::string, GLuint> fixedVertexShaders_;
  std::unordered_map<std::string, GLuint> fragmentShaders_;
};
