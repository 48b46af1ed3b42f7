/*
 * Keeps vertex and index buffers in two fixed tables and hands out table positions as handles.
 * AttachDevice comes first, since creating without a device gives a slot with no buffer behind it.
 * Filling and quad writing go through the lock and unlock pair, and binding passes the slot's
 * buffer to the device. Bad handles and missing buffers are tolerated: locks return null and
 * writes do nothing. Slots are not given back singly; Reset releases all the buffers and starts
 * the numbering again.
 */
#include "gfx/buffer_pool.h"

#include <cstring>

#include "math/vertex_types.h"

// An unknown format gives 0, which makes CreateVB work out a size of zero bytes.
std::int32_t VertexStrideOf(DWORD format) {
  switch (format) {
    case kScreenVertexFormat: return static_cast<std::int32_t>(sizeof(ScreenVertex));
    case kSceneVertexFormat: return static_cast<std::int32_t>(sizeof(SceneVertex));
    case kSceneVertex2Format: return static_cast<std::int32_t>(sizeof(SceneVertex2));
    default: return 0;
  }
}

// Stores the device without taking a reference. The viewport is copied here once, so
// WriteScreenQuad does not see a later change until the device is attached again.
void BufferPool::AttachDevice(IDirect3DDevice8* device_) {
  device = device_;
  viewport = D3DVIEWPORT8{};
  if (device != nullptr) device->GetViewport(&viewport);
}

// Checks against the slots handed out so far, not the table's size, so a handle not yet issued
// gives null.
VertexBufferSlot* BufferPool::VertexSlot(std::int32_t handle) {
  if (handle < 0 || handle >= vertexBufferCount) return nullptr;
  return &vertexBuffers[handle];
}

IndexBufferSlot* BufferPool::IndexSlot(std::int32_t handle) {
  if (handle < 0 || handle >= indexBufferCount) return nullptr;
  return &indexBuffers[handle];
}

// The handle works both ways. A valid one keeps its slot and has its old buffer released; any
// other, such as -1, is replaced by the next free position, or by -1 when the table is full.
// Success is not reported: when the device refuses, the handle is still valid but LockVB returns
// null.
void BufferPool::CreateVB(std::int32_t& handle, DWORD format, int vertexCount) {
  VertexBufferSlot* slot = VertexSlot(handle);
  if (slot == nullptr) {
    if (vertexBufferCount >= kBufferSlotCount) {
      handle = -1;
      return;
    }
    handle = vertexBufferCount++;
    slot = &vertexBuffers[handle];
  } else if (slot->buffer != nullptr) {
    slot->buffer->Release();
    slot->buffer = nullptr;
    slot->alive = false;
  }
  slot->format = format;
  slot->stride = VertexStrideOf(format);
  slot->buffer = nullptr;
  slot->byteSize = 0;
  // Multiplied in 64 bits so that a large count cannot wrap round to a small buffer: 200000000
  // vertices of 32 bytes would be 6400000000, above the 32-bit limit, and no buffer is made. A
  // negative count becomes 0.
  const long long bytes = static_cast<long long>(vertexCount < 0 ? 0 : vertexCount) * slot->stride;
  if (device != nullptr && bytes <= 0xFFFFFFFFll) {
    if (SUCCEEDED(device->CreateVertexBuffer(static_cast<UINT>(bytes), 0, format, D3DPOOL_MANAGED,
                                             &slot->buffer)) &&
        slot->buffer != nullptr) {
      slot->byteSize = static_cast<UINT>(bytes);
    } else {
      slot->buffer = nullptr;
    }
  }
  // Set even when no buffer could be made, so test the buffer pointer, not this flag, before using
  // the memory.
  slot->alive = true;
}

// Offset 0 with size 0 locks the whole buffer. A non-null result must be followed by UnlockVB.
void* BufferPool::LockVB(std::int32_t handle) {
  VertexBufferSlot* slot = VertexSlot(handle);
  if (slot == nullptr || slot->buffer == nullptr) return nullptr;
  BYTE* memory = nullptr;
  if (FAILED(slot->buffer->Lock(0, 0, &memory, 0))) return nullptr;
  return memory;
}

void BufferPool::UnlockVB(std::int32_t handle) {
  VertexBufferSlot* slot = VertexSlot(handle);
  if (slot != nullptr && slot->buffer != nullptr) slot->buffer->Unlock();
}

void BufferPool::FillVB(std::int32_t handle, const void* source, UINT byteCount) {
  VertexBufferSlot* slot = VertexSlot(handle);
  if (slot == nullptr || source == nullptr) return;
  void* memory = LockVB(handle);
  if (memory == nullptr) return;
  // Cut to the buffer's size: 96 bytes offered to an 80-byte buffer copy only the first 80.
  std::memcpy(memory, source, byteCount < slot->byteSize ? byteCount : slot->byteSize);
  UnlockVB(handle);
}

// Follows CreateVB's handle rules, in the index table. Indices are 16 bits wide, so 300 of them
// take 600 bytes and none can name a vertex above 65535.
void BufferPool::CreateIB(std::int32_t& handle, int indexCount) {
  IndexBufferSlot* slot = IndexSlot(handle);
  if (slot == nullptr) {
    if (indexBufferCount >= kBufferSlotCount) {
      handle = -1;
      return;
    }
    handle = indexBufferCount++;
    slot = &indexBuffers[handle];
  } else if (slot->buffer != nullptr) {
    slot->buffer->Release();
    slot->buffer = nullptr;
    slot->alive = false;
  }
  slot->buffer = nullptr;
  slot->byteSize = 0;
  const long long bytes = static_cast<long long>(indexCount < 0 ? 0 : indexCount) * 2;
  if (device != nullptr && bytes <= 0xFFFFFFFFll) {
    if (SUCCEEDED(device->CreateIndexBuffer(static_cast<UINT>(bytes), 0, D3DFMT_INDEX16,
                                            D3DPOOL_MANAGED, &slot->buffer)) &&
        slot->buffer != nullptr) {
      slot->byteSize = static_cast<UINT>(bytes);
    } else {
      slot->buffer = nullptr;
    }
  }
  slot->alive = true;
}

std::uint16_t* BufferPool::LockIB(std::int32_t handle) {
  IndexBufferSlot* slot = IndexSlot(handle);
  if (slot == nullptr || slot->buffer == nullptr) return nullptr;
  BYTE* memory = nullptr;
  if (FAILED(slot->buffer->Lock(0, 0, &memory, 0))) return nullptr;
  return reinterpret_cast<std::uint16_t*>(memory);
}

void BufferPool::UnlockIB(std::int32_t handle) {
  IndexBufferSlot* slot = IndexSlot(handle);
  if (slot != nullptr && slot->buffer != nullptr) slot->buffer->Unlock();
}

void BufferPool::BindVB(UINT stream, std::int32_t handle) {
  VertexBufferSlot* slot = VertexSlot(handle);
  if (device == nullptr || slot == nullptr) return;
  // Direct3D 8 takes a fixed vertex format in place of a shader handle; it must describe the same
  // layout as the stride set below.
  device->SetVertexShader(slot->format);
  device->SetStreamSource(stream, slot->buffer, static_cast<UINT>(slot->stride));
}

void BufferPool::BindIB(std::int32_t handle) {
  IndexBufferSlot* slot = IndexSlot(handle);
  if (device == nullptr || slot == nullptr) return;
  device->SetIndices(slot->buffer, 0);
}

// Position and size are fractions of the stored viewport. With a viewport 800 wide starting at 0,
// x 0.25 and width 0.5 give edges at 200 and 600.
void BufferPool::WriteScreenQuad(std::int32_t handle, float x, float y, float width, float height,
                                 DWORD colour, float uLeft, float vTop, float uRight,
                                 float vBottom) {
  VertexBufferSlot* slot = VertexSlot(handle);
  // Four ScreenVertex records must fit, or the write would run past the buffer.
  if (slot == nullptr || slot->byteSize < 4 * sizeof(ScreenVertex)) return;
  auto* vertices = static_cast<ScreenVertex*>(LockVB(handle));
  if (vertices == nullptr) return;
  const float left = static_cast<float>(viewport.Width) * x + static_cast<float>(viewport.X);
  const float right =
      static_cast<float>(viewport.Width) * (x + width) + static_cast<float>(viewport.X);
  const float top = static_cast<float>(viewport.Height) * y + static_cast<float>(viewport.Y);
  const float bottom =
      static_cast<float>(viewport.Height) * (y + height) + static_cast<float>(viewport.Y);
  // The corners run bottom left, top left, bottom right, top right, the order a two-triangle strip
  // needs; the four arrays must stay in step.
  const float xs[4] = {left, left, right, right};
  const float ys[4] = {bottom, top, bottom, top};
  const float us[4] = {uLeft, uLeft, uRight, uRight};
  const float vs[4] = {vBottom, vTop, vBottom, vTop};
  for (int i = 0; i < 4; ++i) {
    vertices[i].x = xs[i];
    vertices[i].y = ys[i];
    vertices[i].color = colour;
    vertices[i].u = us[i];
    vertices[i].v = vs[i];
  }
  UnlockVB(handle);
}

// Releases the buffers before the slots are cleared, as the slots hold the only pointers the pool
// has to them. A handle kept from before is refused at first, but names a different buffer once
// its number is issued again.
void BufferPool::Reset() {
  for (int i = 0; i < vertexBufferCount; ++i) {
    if (vertexBuffers[i].buffer != nullptr) vertexBuffers[i].buffer->Release();
    vertexBuffers[i] = VertexBufferSlot{};
  }
  for (int i = 0; i < indexBufferCount; ++i) {
    if (indexBuffers[i].buffer != nullptr) indexBuffers[i].buffer->Release();
    indexBuffers[i] = IndexBufferSlot{};
  }
  vertexBufferCount = 0;
  indexBufferCount = 0;
  device = nullptr;
  viewport = D3DVIEWPORT8{};
}
