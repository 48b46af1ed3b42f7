#pragma once
// The CPU copy of a vertex or index buffer and the part of it the GPU has not seen yet. Locks
// hand out the copy; what they covered is sent at Unlock: only that range when the rest of the
// buffer is already on the GPU, the whole buffer handed over anew (so the driver can give it fresh
// storage instead of waiting for draws still reading the old one) when all of it changed.
// Once uploaded the copy is given up, as the GPU holds the same bytes: most buffers are written
// once at load (terrain, models, grass). A buffer locked again reads its bytes back first and
// keeps its copy from then on, so data rewritten every frame (particles, screen quads) costs one
// read back, not one a frame.

#include <epoxy/gl.h>

#include "platform/d3d8/gl/zeroed_bytes.h"
#include "platform/os/win_types.h"

class GlBufferCopy {
 public:
  explicit GlBufferCopy(UINT size) : bytes_(size), size_(size), pendingEnd_(size) {}

  // The copy from `offset` on, `size` bytes (0: to the end); fails while locked or outside it.
  // A copy given up is read back from `buffer` first.
  HRESULT Lock(GLuint buffer, UINT offset, UINT size, BYTE** data);
  // Ends the lock; what it covered becomes pending. Fails when not locked.
  HRESULT Unlock();
  // Sends the pending bytes into `buffer`. Uses the array target, so no vertex array's element
  // binding changes.
  void Upload(GLuint buffer);
  // Reads a given-up copy back from `buffer`, so the CPU holds the contents again.
  void Restore(GLuint buffer);
  bool Pending() const { return pendingEnd_ > pendingBegin_; }
  bool HoldsCopy() const { return bytes_.data() != nullptr || size_ == 0; }
  UINT Size() const { return size_; }
  // The contents: the copy, or when it was given up, `scratch` filled from `buffer`.
  const BYTE* Contents(GLuint buffer, ZeroedBytes& scratch) const;

 private:
  ZeroedBytes bytes_;  // a draw before any write reads zeros, never garbage
  UINT size_;
  bool locked_ = false;
  UINT lockBegin_ = 0, lockEnd_ = 0;
  UINT pendingBegin_ = 0, pendingEnd_;  // the whole buffer until its first upload
  bool allocated_ = false;              // the GL buffer has storage of the copy's size
  unsigned wholeUploads_ = 0;
  bool keepsCopy_ = false;  // locked again after an upload: rewritten data
};
