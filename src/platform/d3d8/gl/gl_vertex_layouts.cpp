/*
 * Turns Direct3D vertex formats into OpenGL vertex arrays and keeps them for reuse. Bind looks up
 * an array by buffers, stride and format, and builds it on a miss from either a shader declaration
 * or an FVF code. After either path RestoreConstants sets values for attributes the program reads
 * but the array does not supply. DropBuffer must run when a buffer is deleted, since the stored
 * arrays refer to buffers by name.
 */
#include "platform/d3d8/gl/gl_vertex_layouts.h"

#include "platform/d3d8/gl/fixed_function_glsl.h"
#include "platform/d3d8/gl/gl_counters.h"

void GlVertexLayouts::Initialise() {
  // A format without a diffuse colour leaves its attribute array off: it reads white.
  GLC(glVertexAttrib4f(kAttribDiffuse, 1.0f, 1.0f, 1.0f, 1.0f));
  // Only the diffuse constant has just been set, so the others count as unknown until a draw needs
  // them.
  constantsUnsure_ = ~std::uint32_t{1u << kAttribDiffuse};
}

// Sets the constants of the attributes the program reads and `arrays` does not feed, where a
// draw that fed them from an array may have left their current values undefined.
void GlVertexLayouts::RestoreConstants(std::uint32_t arrays, std::uint32_t constantReads) {
  // Works on bit masks, one bit per location. With arrays 0011, reads 0111 and unsure 0100,
  // location 2 is restored and the unsure mask becomes 0011, because the coming draw feeds
  // locations 0 and 1 from arrays.
  std::uint32_t restore = constantReads & ~arrays & constantsUnsure_;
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

void GlVertexLayouts::Bind(GLuint buffer, UINT stride, GLuint indexBuffer, DWORD format,
                           const VertexDeclaration* declaration, std::uint32_t constantReads) {
  // The declaration is not part of the key, so format must tell one declaration from another. On a
  // hit the declaration is not looked at.
  const auto key = std::make_tuple(buffer, stride, indexBuffer, format);
  auto it = vertexArrays_.find(key);
  if (it != vertexArrays_.end()) {
    cache_.BindVertexArray(it->second.vao);
    RestoreConstants(it->second.arrays, constantReads);
    return;
  }
  GLuint vao = 0;
  GLC(glGenVertexArrays(1, &vao));
  // Must come before the element buffer is bound, since that binding is stored in the current
  // vertex array. The array buffer is instead captured by each glVertexAttribPointer call.
  cache_.BindVertexArray(vao);
  GLC(glBindBuffer(GL_ARRAY_BUFFER, buffer));
  if (indexBuffer != 0) GLC(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer));
  const GLsizei s = static_cast<GLsizei>(stride);
  std::uint32_t arrays = 0;
  auto attrib = [s, &arrays](GLuint location, GLint size, GLenum type, bool normalized,
                             UINT offset) {
    arrays |= std::uint32_t{1} << location;
    GLC(glEnableVertexAttribArray(location));
    GLC(glVertexAttribPointer(location, size, type, normalized ? GL_TRUE : GL_FALSE, s,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset))));
  };
  if (declaration != nullptr) {
    const VertexDeclaration& d = *declaration;
    for (int i = 0; i < d.elementCount; ++i) {
      const VertexElement& e = d.elements[i];
      // Only stream 0 is fed, as Bind receives a single vertex buffer. Elements of other streams,
      // and types not listed below, leave their attribute to its constant.
      if (e.stream != 0) continue;
      switch (e.type) {
        case D3DVSDT_FLOAT1: attrib(e.inputRegister, 1, GL_FLOAT, false, e.offset); break;
        case D3DVSDT_FLOAT2: attrib(e.inputRegister, 2, GL_FLOAT, false, e.offset); break;
        case D3DVSDT_FLOAT3: attrib(e.inputRegister, 3, GL_FLOAT, false, e.offset); break;
        case D3DVSDT_FLOAT4: attrib(e.inputRegister, 4, GL_FLOAT, false, e.offset); break;
        case D3DVSDT_D3DCOLOR:
          // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA puts the channels back
          // in order, and normalising maps 0 to 255 onto 0 to 1.
          attrib(e.inputRegister, GL_BGRA, GL_UNSIGNED_BYTE, true, e.offset);
          break;
        case D3DVSDT_UBYTE4: attrib(e.inputRegister, 4, GL_UNSIGNED_BYTE, false, e.offset); break;
        case D3DVSDT_SHORT2: attrib(e.inputRegister, 2, GL_SHORT, false, e.offset); break;
        case D3DVSDT_SHORT4: attrib(e.inputRegister, 4, GL_SHORT, false, e.offset); break;
        default: break;
      }
    }
  } else {
    // An FVF fixes the order of the fields, so offsets are a running sum. Position, normal,
    // diffuse and one texture set land at 0, 12, 24 and 28, for 36 bytes in all.
    const DWORD fvf = format;
    UINT offset = 0;
    const bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    attrib(kAttribPosition, rhw ? 4 : 3, GL_FLOAT, false, 0);
    offset += rhw ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) {
      attrib(kAttribNormal, 3, GL_FLOAT, false, offset);
      offset += 12;
    }
    // Point size feeds no attribute, but its 4 bytes still move the fields after it.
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
  // The mask is stored with the array so that a later hit can restore constants without going
  // through the format again.
  vertexArrays_[key] = VertexArray{vao, arrays};
  RestoreConstants(arrays, constantReads);
}

void GlVertexLayouts::DropBuffer(GLuint buffer) {
  // A deleted buffer's name comes back for the next buffer made: a vertex array still naming
  // it would draw the old buffer's storage.
  for (auto it = vertexArrays_.begin(); it != vertexArrays_.end();) {
    // Tests both the vertex and the index buffer of the key, so one call serves either kind.
    if (std::get<0>(it->first) == buffer || std::get<2>(it->first) == buffer) {
      cache_.ForgetVertexArray(it->second.vao);
      GLC(glDeleteVertexArrays(1, &it->second.vao));
      it = vertexArrays_.erase(it);
    } else {
      ++it;
    }
  }
}

// The context that made the arrays has to be current. The emptied map makes a later Bind build its
// arrays afresh.
void GlVertexLayouts::Release() {
  for (auto& entry : vertexArrays_) GLC(glDeleteVertexArrays(1, &entry.second.vao));
  vertexArrays_.clear();
}
