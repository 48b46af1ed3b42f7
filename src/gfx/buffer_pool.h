#pragma once
// A pool of managed vertex and index buffers on one device: the application object keeps the
// one of its run beside the device. Scene code refers to geometry by int32 handles (-1 for
// none); handles are never recycled and buffers live until the pool is reset. Every handle is
// checked against the table before use, and a full table refuses new buffers instead of growing
// past it.

#include <cstdint>

#include "platform/d3d8/d3d8.h"
#include "platform/os/win_types.h"

constexpr int kBufferSlotCount = 10000;

// The slots have no initialisers on purpose: a table is written slot by slot as handles are
// handed out, and nothing reads past the count, so the pages of slots a run never uses are never
// touched (a run uses a few dozen of the 10000). VertexBufferSlot{} is an empty slot.
struct VertexBufferSlot {
  DWORD format;
  std::int32_t stride;
  UINT byteSize;
  IDirect3DVertexBuffer8* buffer;
  bool alive;
};

struct IndexBufferSlot {
  UINT byteSize;
  IDirect3DIndexBuffer8* buffer;
  bool alive;
};

// Bytes per vertex of the three known vertex formats; 0 for any other format.
std::int32_t VertexStrideOf(DWORD format);

class BufferPool {
 public:
  void AttachDevice(IDirect3DDevice8* device);

  // A handle of -1 or out of range takes the next slot and is written back; a valid handle
  // has its slot's buffer replaced. A full table leaves the handle at -1.
  void CreateVB(std::int32_t& handle, DWORD format, int vertexCount);
  void* LockVB(std::int32_t handle);
  void UnlockVB(std::int32_t handle);
  // Copies at most the buffer's size from `source` into the start of the buffer.
  void FillVB(std::int32_t handle, const void* source, UINT byteCount);

  void CreateIB(std::int32_t& handle, int indexCount);
  std::uint16_t* LockIB(std::int32_t handle);
  void UnlockIB(std::int32_t handle);

  void BindVB(UINT stream, std::int32_t handle);
  void BindIB(std::int32_t handle);

  // Writes a rectangle given in viewport fractions into a ScreenVertex buffer as a two-triangle
  // strip (bottom left, top left, bottom right, top right); z and rhw are left as they are.
  void WriteScreenQuad(std::int32_t handle, float x, float y, float width, float height,
                       DWORD colour, float uLeft, float vTop, float uRight, float vBottom);

  // Releases every buffer and empties both tables (process end, and between tests).
  void Reset();

  std::int32_t vertexBufferCount = 0;
  VertexBufferSlot vertexBuffers[kBufferSlotCount];
  std::int32_t indexBufferCount = 0;
  IndexBufferSlot indexBuffers[kBufferSlotCount];
  IDirect3DDevice8* device = nullptr;
  D3DVIEWPORT8 viewport{};

 private:
  VertexBufferSlot* VertexSlot(std::int32_t handle);
  IndexBufferSlot* IndexSlot(std::int32_t handle);
};
