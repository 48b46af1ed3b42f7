/*
 * Keeps the CPU image of one GL buffer together with two byte ranges: the one locked now and the
 * one still to be sent. Lock opens a range, Unlock merges it into the pending one, and Upload
 * sends that and may then free the bytes. After that, Lock or Contents has to read them back. The
 * caller passes the GL name on each call and keeps ownership of it.
 */
#include "platform/d3d8/gl/gl_buffer_copy.h"

#include <algorithm>

#include "platform/d3d8/d3d8_types.h"
#include "platform/d3d8/gl/gl_counters.h"

HRESULT GlBufferCopy::Lock(GLuint buffer, UINT offset, UINT size, BYTE** data) {
  if (data == nullptr || locked_) return D3DERR_INVALIDCALL;
  // Testing against size_ - offset avoids a wrap in offset + size: with 100 bytes, offset 90 and
  // size 20, 20 > 10 fails.
  if (offset > size_ || (size != 0 && size > size_ - offset)) return D3DERR_INVALIDCALL;
  if (!HoldsCopy()) {
    Restore(buffer);
    keepsCopy_ = true;
  }
  lockBegin_ = offset;
  lockEnd_ = size == 0 ? size_ : offset + size;
  *data = bytes_.data() + offset;
  locked_ = true;
  return D3D_OK;
}

HRESULT GlBufferCopy::Unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (lockEnd_ <= lockBegin_) return D3D_OK;
  // One range covers both writes: 0-16 pending and 64-80 locked become 0-80. The bytes between are
  // resent unchanged.
  if (Pending()) {
    pendingBegin_ = std::min(pendingBegin_, lockBegin_);
    pendingEnd_ = std::max(pendingEnd_, lockEnd_);
  } else {
    pendingBegin_ = lockBegin_;
    pendingEnd_ = lockEnd_;
  }
  return D3D_OK;
}

void GlBufferCopy::Upload(GLuint buffer) {
  if (!Pending() || buffer == 0) return;
  GLC(glBindBuffer(GL_ARRAY_BUFFER, buffer));
  const bool whole = pendingBegin_ == 0 && pendingEnd_ == size_;
  // glBufferSubData needs existing storage, so a first upload takes this branch too.
  if (!allocated_ || whole) {
    // A buffer rewritten whole again and again is streamed data (particles, skinned meshes,
    // screen quads): said so, the driver may place it where rewriting is cheap.
    const GLenum usage = wholeUploads_++ < 2 ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
    GLC(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size_), bytes_.data(), usage));
    allocated_ = true;
  } else {
    GLC(glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(pendingBegin_),
                        static_cast<GLsizeiptr>(pendingEnd_ - pendingBegin_),
                        bytes_.data() + pendingBegin_));
  }
  pendingBegin_ = pendingEnd_ = 0;
  if (!keepsCopy_) bytes_.Release();
}

void GlBufferCopy::Restore(GLuint buffer) {
  if (bytes_.data() != nullptr || size_ == 0) return;
  bytes_ = ZeroedBytes(size_);
  if (buffer == 0) return;  // no context: nothing to read (cannot happen while a copy is given up)
  GLC(glBindBuffer(GL_ARRAY_BUFFER, buffer));
  GLC(glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size_), bytes_.data()));
}

const BYTE* GlBufferCopy::Contents(GLuint buffer, ZeroedBytes& scratch) const {
  if (HoldsCopy()) return bytes_.data();
  scratch = ZeroedBytes(size_);
  GLC(glBindBuffer(GL_ARRAY_BUFFER, buffer));
  GLC(glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size_), scratch.data()));
  return scratch.data();
}
