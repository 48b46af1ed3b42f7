#pragma once
// The vertex arrays of the device: one per buffer, stride, index buffer and vertex format (or
// shader declaration), made once and bound again. A location a layout leaves without an array
// reads the constant kept in it: white for the diffuse colour, (0, 0, 0, 1) for the others, set
// again only where a draw that fed it from an array may have left it undefined.

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <tuple>

#include "platform/d3d8/d3d8_types.h"
#include "platform/d3d8/gl/gl_state_cache.h"
#include "platform/d3d8/vertex_shader_tokens.h"

class GlVertexLayouts {
 public:
  explicit GlVertexLayouts(GlStateCache& cache) : cache_(cache) {}

  // Puts the constant diffuse colour in place (the context is new and current).
  void Initialise();
  // Binds the layout reading `buffer` with `stride` and `indexBuffer` (0: none) for the FVF or
  // shader handle `format` (`declaration`: the shader's, null for an FVF), and sets the
  // constants among `constantReads` (the program's) the layout leaves without an array.
  void Bind(GLuint buffer, UINT stride, GLuint indexBuffer, DWORD format,
            const VertexDeclaration* declaration, std::uint32_t constantReads);
  // Forgets the layouts that name a buffer about to be deleted.
  void DropBuffer(GLuint buffer);
  // Deletes every vertex array (the context is current).
  void Release();

 private:
  struct VertexArray {
    GLuint vao = 0;
    std::uint32_t arrays = 0;  // attribute locations fed from the buffer
  };
  void RestoreConstants(std::uint32_t arrays, std::uint32_t constantReads);

  GlStateCache& cache_;
  std::map<std::tuple<GLuint, UINT, UINT, DWORD>, VertexArray> vertexArrays_;
  // Constant attributes whose value a draw with their array enabled may have left undefined.
  std::uint32_t constantsUnsure_ = ~0u;
};
