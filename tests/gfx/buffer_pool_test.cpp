/*
 * Tests the buffer pool against a tracing Direct3D 8 device that records calls and exposes buffer
 * contents. Each test gets a fresh trace, device and pool from the fixture, attaches the pool
 * itself and then checks handles, logged calls or raw bytes. Together they cover handle allocation
 * and reuse, the screen quad's geometry, binding order, clamped fills, and what happens with bad
 * handles, failed creation and a full table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "gfx/buffer_pool.h"
#include "math/vertex_types.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "support/trace_device_fixture.h"

namespace {

// Leaves AttachDevice to the tests, because the pool reads the viewport at that moment and one
// test has to change it first.
class BufferPoolTest : public ::testing::Test {
 protected:
  BufferPoolTest() {
    d3d = trace.CreateDirect3D();
    D3DPRESENT_PARAMETERS pp = TestPresentParameters(true, FALSE);
    CreateHalDevice(d3d, pp, &device);
  }
  // The pool lets go of its buffers before the device that made them is released, and the Direct3D
  // object goes last.
  ~BufferPoolTest() override {
    pool->Reset();
    device->Release();
    d3d->Release();
  }

  // The cast holds because the device comes from the trace environment. The handle must name a
  // slot whose buffer was created.
  TraceVertexBuffer* Traced(std::int32_t handle) {
    return static_cast<TraceVertexBuffer*>(pool->vertexBuffers[handle].buffer);
  }
  // Reads the stored bytes without a lock, so it adds no call to the log. It makes sense for
  // buffers of kScreenVertexFormat, whose layout is ScreenVertex.
  const ScreenVertex* Corners(std::int32_t handle) {
    return reinterpret_cast<const ScreenVertex*>(Traced(handle)->Bytes().data());
  }

  // Declared first and so destroyed last, after the pool and the pointers to objects it created.
  TraceEnvironment trace;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  std::unique_ptr<BufferPool> pool = std::make_unique<BufferPool>();
};

// Vertex and index creations are interleaved, so a counter shared by both kinds would give b the
// value 2 instead of 1.
TEST_F(BufferPoolTest, HandlesCountUpSeparatelyForVertexAndIndexBuffers) {
  pool->AttachDevice(device);
  std::int32_t a = -1, b = -1, c = -1, i0 = -1, i1 = -1;
  pool->CreateVB(a, kScreenVertexFormat, 4);
  pool->CreateIB(i0, 6);
  pool->CreateVB(b, kSceneVertexFormat, 10);
  pool->CreateVB(c, kSceneVertex2Format, 3);
  pool->CreateIB(i1, 12);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(i0, 0);
  EXPECT_EQ(i1, 1);

  const auto vbs = trace.Log().Named("CreateVertexBuffer");
  ASSERT_EQ(vbs.size(), 3u);
  // 4 x 28 bytes, usage 0, FVF 0x144, managed.
  EXPECT_EQ(std::vector<std::uint64_t>(vbs[0].args.begin(), vbs[0].args.begin() + 4),
            (std::vector<std::uint64_t>{112, 0, 0x144, D3DPOOL_MANAGED}));
  EXPECT_EQ(vbs[1].Arg(0), 360u);  // 10 x 36
  EXPECT_EQ(vbs[2].Arg(0), 132u);  // 3 x 44
  // 0x252 is 594 in decimal, the value the binding test expects in SetVertexShader.
  EXPECT_EQ(vbs[2].Arg(2), 0x252u);
  const auto ibs = trace.Log().Named("CreateIndexBuffer");
  ASSERT_EQ(ibs.size(), 2u);
  // 12 indices of 2 bytes each.
  EXPECT_EQ(ibs[1].Arg(0), 24u);
  EXPECT_EQ(ibs[1].Arg(2), static_cast<DWORD>(D3DFMT_INDEX16));
  EXPECT_EQ(ibs[1].Arg(3), static_cast<DWORD>(D3DPOOL_MANAGED));
}

// The handle is both input and output: a value from 0 to count - 1 replaces that slot's buffer,
// and any other value is overwritten with the next new slot.
TEST_F(BufferPoolTest, ValidHandleIsReusedAndOthersTakeANewSlot) {
  pool->AttachDevice(device);
  std::int32_t a = -1, b = -1;
  pool->CreateVB(a, kSceneVertexFormat, 4);
  pool->CreateVB(b, kSceneVertexFormat, 4);
  const std::size_t before = trace.LiveCount();
  pool->CreateVB(a, kScreenVertexFormat, 8);  // replaces slot 0's buffer
  EXPECT_EQ(a, 0);
  EXPECT_EQ(pool->vertexBufferCount, 2);
  EXPECT_EQ(trace.LiveCount(), before);  // the old buffer was released
  // The slot started with the 36-byte scene format, so stride and format must be rewritten along
  // with the buffer.
  EXPECT_EQ(pool->vertexBuffers[0].stride, 28);
  EXPECT_EQ(pool->vertexBuffers[0].format, kScreenVertexFormat);

  // With two slots in use, 57 is out of range. The pool does not grow up to it but hands out slot
  // 2, and -7 then gets slot 3.
  std::int32_t outside = 57;
  pool->CreateVB(outside, kSceneVertexFormat, 1);
  EXPECT_EQ(outside, 2);
  std::int32_t negative = -7;
  pool->CreateVB(negative, kSceneVertexFormat, 1);
  EXPECT_EQ(negative, 3);

  std::int32_t index = -1;
  pool->CreateIB(index, 3);
  // The first call set the variable to 0, which is now a valid handle, so this one replaces the
  // buffer and the count stays at 1.
  pool->CreateIB(index, 30);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(pool->indexBufferCount, 1);
}

TEST_F(BufferPoolTest, WriteScreenQuadCoversThe640x480Viewport) {
  pool->AttachDevice(device);
  std::int32_t quad = -1;
  pool->CreateVB(quad, kScreenVertexFormat, 4);
  auto* v = static_cast<ScreenVertex*>(pool->LockVB(quad));
  ASSERT_NE(v, nullptr);
  // The quad writer leaves z and rhw alone, so the buffer's owner fills them once; the values are
  // checked again after the write.
  for (int i = 0; i < 4; ++i) {
    v[i].z = 0.99f;
    v[i].rhw = 0.5f;
  }
  pool->UnlockVB(quad);

  // Position and size are fractions of the viewport, followed by the colour and the texture
  // coordinates of the left, top, right and bottom edges. Here 1 x 1 spans the full 640 x 480.
  pool->WriteScreenQuad(quad, 0, 0, 1, 1, 0x80FF0000u, 0.1f, 0.2f, 0.9f, 0.8f);
  const ScreenVertex* c = Corners(quad);
  // The left pair comes first and then the right pair, each from bottom to top, which is the order
  // a triangle strip needs for two triangles.
  const float expected[4][4] = {{0, 480, 0.1f, 0.8f},  // bottom left
                                {0, 0, 0.1f, 0.2f},    // top left
                                {640, 480, 0.9f, 0.8f},
                                {640, 0, 0.9f, 0.2f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(c[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(c[i].y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(c[i].u, expected[i][2]) << i;
    EXPECT_FLOAT_EQ(c[i].v, expected[i][3]) << i;
    EXPECT_EQ(c[i].color, 0x80FF0000u);
    EXPECT_FLOAT_EQ(c[i].z, 0.99f);  // left as the owner wrote them
    EXPECT_FLOAT_EQ(c[i].rhw, 0.5f);
  }
  EXPECT_FALSE(Traced(quad)->IsLocked());
}

// The viewport is changed after attaching, and the quad must still follow the earlier one. The
// later one would put the left edge at 0.25 x 640 = 160 instead of 150.
TEST_F(BufferPoolTest, WriteScreenQuadUsesTheViewportReadAtAttach) {
  const D3DVIEWPORT8 viewport{100, 50, 200, 100, 0.0f, 1.0f};
  device->SetViewport(&viewport);
  pool->AttachDevice(device);
  const D3DVIEWPORT8 later{0, 0, 640, 480, 0.0f, 1.0f};
  device->SetViewport(&later);
  std::int32_t quad = -1;
  pool->CreateVB(quad, kScreenVertexFormat, 4);
  pool->WriteScreenQuad(quad, 0.25f, 0.5f, 0.5f, 0.25f, 0, 0, 0, 1, 1);
  const ScreenVertex* c = Corners(quad);
  // Left is 100 + 0.25 x 200 = 150 and top is 50 + 0.5 x 100 = 100.
  EXPECT_FLOAT_EQ(c[1].x, 150.0f);
  EXPECT_FLOAT_EQ(c[1].y, 100.0f);
  // The third and fourth arguments are a size, not a far corner: right is 100 + (0.25 + 0.5) x 200
  // = 250 and bottom is 50 + (0.5 + 0.25) x 100 = 125.
  EXPECT_FLOAT_EQ(c[2].x, 250.0f);
  EXPECT_FLOAT_EQ(c[2].y, 125.0f);
}

TEST_F(BufferPoolTest, BindSetsTheFormatThenTheStream) {
  // A device with a second stream, so the bind to stream 1 is one the device takes.
  trace.Config().adapters[0].caps.MaxStreams = 2;
  pool->AttachDevice(device);
  std::int32_t vb = -1, ib = -1;
  pool->CreateVB(vb, kSceneVertex2Format, 3);
  pool->CreateIB(ib, 3);
  // Marked after the buffers are created, so that just the bind calls are compared.
  const std::size_t mark = trace.Log().Mark();
  pool->BindVB(1, vb);
  pool->BindIB(ib);
  const auto calls = trace.Log().Since(mark);
  ASSERT_EQ(calls.size(), 3u);
  // Direct3D 8 takes a vertex format code through SetVertexShader, so the number is the buffer's
  // format.
  EXPECT_EQ(calls[0].Text(), "SetVertexShader(594)");
  EXPECT_EQ(calls[1].name, "SetStreamSource");
  EXPECT_EQ(calls[1].Arg(0), 1u);
  EXPECT_EQ(calls[1].Arg(1), Traced(vb)->TraceId());
  EXPECT_EQ(calls[1].Arg(2), 44u);
  EXPECT_EQ(calls[1].result, D3D_OK);
  EXPECT_EQ(calls[2].name, "SetIndices");
  // The second argument of SetIndices is the base vertex index, which the pool leaves at 0.
  EXPECT_EQ(calls[2].Arg(1), 0u);
}

TEST_F(BufferPoolTest, FillCopiesAtMostTheBufferSize) {
  pool->AttachDevice(device);
  std::int32_t vb = -1;
  pool->CreateVB(vb, kSceneVertexFormat, 1);  // 36 bytes
  std::uint8_t source[100];
  // Each byte differs from the others, so a copy that starts at the wrong offset would show up.
  for (int i = 0; i < 100; ++i) source[i] = static_cast<std::uint8_t>(i);
  // Offers 100 bytes to a buffer of 36; the copy must stop at the buffer's end, and the lock must
  // be released afterwards.
  pool->FillVB(vb, source, sizeof source);
  const auto& bytes = Traced(vb)->Bytes();
  ASSERT_EQ(bytes.size(), 36u);
  EXPECT_EQ(std::memcmp(bytes.data(), source, 36), 0);
  EXPECT_FALSE(Traced(vb)->IsLocked());
}

// Covers two cases: handles that name no slot, and a slot whose buffer could not be created.
TEST_F(BufferPoolTest, UnknownHandlesAndFailedBuffersAreHarmless) {
  pool->AttachDevice(device);
  const std::size_t mark = trace.Log().Mark();
  EXPECT_EQ(pool->LockVB(-1), nullptr);
  EXPECT_EQ(pool->LockVB(3), nullptr);
  EXPECT_EQ(pool->LockIB(0), nullptr);
  pool->BindVB(0, 5);
  pool->BindIB(-1);
  pool->WriteScreenQuad(9, 0, 0, 1, 1, 0, 0, 0, 1, 1);
  // The pool has to reject these handles before it reaches the device, so the log stays empty.
  EXPECT_TRUE(trace.Log().Since(mark).empty());

  trace.Config().failVertexBuffers = true;
  std::int32_t vb = -1;
  pool->CreateVB(vb, kScreenVertexFormat, 4);
  EXPECT_EQ(vb, 0);
  EXPECT_TRUE(pool->vertexBuffers[0].alive);  // the slot is taken even so
  EXPECT_EQ(pool->vertexBuffers[0].buffer, nullptr);
  EXPECT_EQ(pool->LockVB(vb), nullptr);
  // There is nothing to compare for the last two calls; the test passes if they return without
  // touching the null buffer.
  pool->WriteScreenQuad(vb, 0, 0, 1, 1, 0, 0, 0, 1, 1);
  std::uint8_t bytes[4] = {};
  pool->FillVB(vb, bytes, 4);
}

// Three vertices take 84 bytes and a quad needs 112. The write must be dropped as a whole, not cut
// short after the third vertex.
TEST_F(BufferPoolTest, ScreenQuadNeedsRoomForFourVertices) {
  pool->AttachDevice(device);
  std::int32_t small = -1;
  pool->CreateVB(small, kScreenVertexFormat, 3);
  // A copy, not a reference, because the buffer's own bytes are what the next call might change.
  const std::vector<BYTE> before = Traced(small)->Bytes();
  pool->WriteScreenQuad(small, 0, 0, 1, 1, 0xFFFFFFFFu, 0, 0, 1, 1);
  EXPECT_EQ(Traced(small)->Bytes(), before);
}

// Once each slot is taken, a request for a new buffer leaves the caller's handle at -1 and the
// count unchanged.
TEST_F(BufferPoolTest, FullTableRefusesNewBuffers) {
  pool->AttachDevice(device);
  for (int i = 0; i < kBufferSlotCount; ++i) {
    std::int32_t handle = -1;
    pool->CreateIB(handle, 1);
    ASSERT_EQ(handle, i);
  }
  std::int32_t refused = -1;
  pool->CreateIB(refused, 1);
  EXPECT_EQ(refused, -1);
  EXPECT_EQ(pool->indexBufferCount, kBufferSlotCount);
  // A valid handle can still replace its own buffer.
  std::int32_t last = kBufferSlotCount - 1;
  pool->CreateIB(last, 2);
  EXPECT_EQ(last, kBufferSlotCount - 1);
}

}  // namespace
