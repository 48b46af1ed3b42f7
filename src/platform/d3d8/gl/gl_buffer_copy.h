#pragma once
// The CPU copy of a vertex or index buffer and the part of it the GPU has not seen yet. Locks
// hand out the copy; what they covered is sent at Unlock: only that range when the rest of the
// buffer is already on the GPU, the whole buffer handed over anew (so the driver can give it fresh
// storage instead of waiting for draws still reading the old one) when all of it changed.

#include <epoxy/gl.h>

#include "platform/d3d8/gl/zeroed_bytes.h"
#include "platform/os/win_types.h"

class GlBufferCopy {
 public:
  explicit GlBufferCopy(UINT size) : bytes_(size), pendingEnd_(size) {}

  // The copy from `offset` on, `size` bytes (0: to the end); fails while locked or outside it.
  HRESULT Lock(UINT offset, UINT size, BYTE** data);
  // Ends the lock; what it covered becomes pending. Fails when not locked.
  HRESULT Unlock();
  // Sends the pending bytes into `buffer`. Uses the array target, so no vertex array's element
  // binding changes.
  void Upload(GLuint buffer);
  bool Pending() const { return pendingEnd_ > pendingBegin_; }
  UINT Size() const { return static_cast<UINT>(bytes_.size()); }
  const BYTE* Data() const { return bytes_.data(); }

 private:
  ZeroedBytes bytes_;  // a draw before any write reads zeros, never garbage
  bool locked_ = false;
  UINT lockBegin_ = 0, lockEnd_ = 0;
  UINT pendingBegin_ = 0, pendingEnd_;  // the whole buffer until its first upload
  bool allocated_ = false;              // the GL buffer has storage of the copy's size
  unsigned wholeUploads_ = 0;
};
