// Textures prepared ahead on worker threads must be exactly the textures the loader makes
// without them, and a prefetch must never stand in for a file it was not made from.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "image_fixtures.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "platform/d3dx8/d3dx8_results.h"
#include "platform/d3dx8/texture_from_file.h"
#include "platform/d3dx8/texture_prefetch.h"
#include "support/trace_device_fixture.h"

namespace {

using namespace image_fixtures;

// The generator is seeded by the caller and its unsigned arithmetic wraps, so a given size and
// seed give the same bytes on each run. The tests in this file use a different seed for each
// image, which keeps a preparation left by one from matching the bytes of another.
Bytes Noise(unsigned w, unsigned h, std::uint32_t seed) {
  Bytes rgba(static_cast<std::size_t>(w) * h * 4);
  for (std::uint8_t& v : rgba) {
    seed = seed * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of a generator modulo 2^32 repeat quickly; with
    // this odd multiplier and odd increment the lowest bit merely alternates.
    v = static_cast<std::uint8_t>(seed >> 24);
  }
  return rgba;
}

// What a created texture holds: its format and every level's bytes.
struct Made {
  // When creation yields no texture, format stays D3DFMT_UNKNOWN and levels stays empty, so two
  // failures can be compared with ExpectSame just like two successes.
  HRESULT result = E_FAIL;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  D3DXIMAGE_INFO info{};
  std::vector<Bytes> levels;
};

class TexturePrefetch : public TraceDeviceTest {
 protected:
  // Goes through the public creation call, which takes a matching queued preparation if there is
  // one. A reference texture therefore has to be created before the prefetch is queued. Size 0
  // leaves the dimensions to the file, and the zero after the two sizes asks for the full mip
  // chain.
  Made Create(const Bytes& file, D3DFORMAT format, UINT size = 0) {
    Made made;
    IDirect3DTexture8* texture = nullptr;
    made.result = D3DXCreateTextureFromFileInMemoryEx(
        device_, file.data(), static_cast<UINT>(file.size()), size, size, 0, 0, format,
        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &made.info, nullptr, &texture);
    if (texture == nullptr) return made;
    // The downcast is unchecked and relies on the fixture's device handing out TraceTexture
    // objects.
    auto* traced = static_cast<TraceTexture*>(texture);
    made.format = traced->Format();
    // The level bytes are copied into Made before Release, so the result does not depend on the
    // texture's lifetime.
    for (DWORD level = 0; level < texture->GetLevelCount(); ++level)
      made.levels.push_back(traced->LevelAt(level).bytes);
    texture->Release();
    return made;
  }
};

// The ASSERT on the level count returns from this helper alone, which keeps the loop from indexing
// past a shorter vector; the calling test carries on.
void ExpectSame(const Made& expected, const Made& actual) {
  EXPECT_EQ(actual.result, expected.result);
  EXPECT_EQ(actual.format, expected.format);
  EXPECT_EQ(actual.info.Width, expected.info.Width);
  EXPECT_EQ(actual.info.Height, expected.info.Height);
  EXPECT_EQ(actual.info.Format, expected.info.Format);
  EXPECT_EQ(actual.info.ImageFileFormat, expected.info.ImageFileFormat);
  ASSERT_EQ(actual.levels.size(), expected.levels.size());
  for (std::size_t i = 0; i < expected.levels.size(); ++i)
    EXPECT_EQ(actual.levels[i], expected.levels[i]) << "level " << i;
}

TEST_F(TexturePrefetch, PreparedAheadGivesTheSameTextureAsPreparedOnTheSpot) {
  struct Case {
    const char* what;
    Bytes file;
    D3DFORMAT format;
  };
  // The cases cover different file types and conversions. The 30 x 18 PNG matters because neither
  // side is a multiple of four, the side of a DXT block.
  const Case cases[] = {
      {"32-bit TGA in its own format", MakeTga(32, false, false, Noise(64, 48, 1), 64, 48),
       D3DFMT_UNKNOWN},
      {"24-bit TGA to DXT5", MakeTga(24, true, true, Noise(96, 80, 2), 96, 80), D3DFMT_DXT5},
      {"PNG with alpha to DXT1, rounded to blocks", MakePng(Noise(30, 18, 3), 30, 18, true),
       D3DFMT_DXT1},
      {"JPEG to R5G6B5", MakeJpeg(false), D3DFMT_R5G6B5},
      {"large TGA to DXT3 (banded conversion)",
       MakeTga(32, false, false, Noise(300, 260, 4), 300, 260), D3DFMT_DXT3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Made direct = Create(c.file, c.format);
    ASSERT_EQ(direct.result, S_OK);
    // A ticket of 0 means nothing was queued. Without this assertion the comparison below could
    // pass by way of the ordinary path and prove nothing about prefetching.
    ASSERT_NE(D3DXPrefetchTextureFromFileInMemory(c.file.data(), static_cast<UINT>(c.file.size()),
                                                  c.format),
              0u);
    ExpectSame(direct, Create(c.file, c.format));
    PreparedTexture left;
    // Equal pixels cannot show which path made them. Finding nothing left to take does, since a
    // preparation serves one creation.
    EXPECT_FALSE(TakePrefetchedTexture(c.file.data(), c.file.size(), c.format, &left))
        << "the creation did not take the prepared texture";
  }
}

TEST_F(TexturePrefetch, ABadFileFailsAsItDoesWithoutPrefetch) {
  Bytes file = MakeTga(32, false, false, Noise(64, 64, 5), 64, 64);
  file.resize(file.size() / 2);
  const Made direct = Create(file, D3DFMT_DXT5);
  ASSERT_TRUE(FAILED(direct.result));
  // The ticket is ignored on purpose: the test does not settle whether a bad file is accepted for
  // prefetching, just that the later creation reports the same failure and image info.
  D3DXPrefetchTextureFromFileInMemory(file.data(), static_cast<UINT>(file.size()), D3DFMT_DXT5);
  ExpectSame(direct, Create(file, D3DFMT_DXT5));
}

TEST_F(TexturePrefetch, APrefetchServesOnlyItsOwnBytesFormatAndDefaultSize) {
  const Bytes a = MakeTga(32, false, false, Noise(64, 64, 6), 64, 64);
  const Bytes b = MakeTga(32, false, false, Noise(64, 64, 7), 64, 64);
  // With equal sizes, a lookup by byte count and format alone would confuse the two files.
  ASSERT_EQ(a.size(), b.size());
  // All four references are made before the prefetch; directA made afterwards would take the
  // preparation under test.
  const Made directA = Create(a, D3DFMT_DXT5), directB = Create(b, D3DFMT_DXT5);
  const Made directA1 = Create(a, D3DFMT_DXT1), directA32 = Create(a, D3DFMT_DXT5, 32);
  D3DXPrefetchTextureFromFileInMemory(a.data(), static_cast<UINT>(a.size()), D3DFMT_DXT5);
  ExpectSame(directB, Create(b, D3DFMT_DXT5));        // same size, other bytes
  ExpectSame(directA1, Create(a, D3DFMT_DXT1));       // same bytes, other format
  ExpectSame(directA32, Create(a, D3DFMT_DXT5, 32));  // an explicit size
  // This call comes last because a matching creation uses the preparation up.
  ExpectSame(directA, Create(a, D3DFMT_DXT5));        // still there for its own call
}

TEST_F(TexturePrefetch, ACancelledPrefetchIsNeverTaken) {
  const Bytes file = MakeTga(32, false, false, Noise(128, 128, 8), 128, 128);
  const Made direct = Create(file, D3DFMT_DXT5);
  const std::uint64_t ticket =
      D3DXPrefetchTextureFromFileInMemory(file.data(), static_cast<UINT>(file.size()), D3DFMT_DXT5);
  D3DXCancelTexturePrefetch(ticket);
  PreparedTexture taken;
  // Asked directly, before the creation below, because a creation gives the same pixels whether or
  // not it took a cancelled preparation.
  EXPECT_FALSE(TakePrefetchedTexture(file.data(), file.size(), D3DFMT_DXT5, &taken));
  ExpectSame(direct, Create(file, D3DFMT_DXT5));
}

TEST_F(TexturePrefetch, AFileQueuedTwiceIsOnePreparationKeptWhileAnyTicketIsHeld) {
  const Bytes file = MakeTga(32, false, false, Noise(96, 96, 9), 96, 96);
  const UINT size = static_cast<UINT>(file.size());
  const Made direct = Create(file, D3DFMT_DXT5);
  // The counters carry over from earlier work, so the checks below use differences from this
  // snapshot.
  const TexturePrefetchCounts before = D3DXTexturePrefetchCounts();
  const std::uint64_t early = D3DXPrefetchTextureFromFileInMemory(file.data(), size, D3DFMT_DXT5);
  const std::uint64_t later = D3DXPrefetchTextureFromFileInMemory(file.data(), size, D3DFMT_DXT5);
  ASSERT_NE(early, 0u);
  ASSERT_NE(later, 0u);
  EXPECT_NE(early, later);
  D3DXCancelTexturePrefetch(early);  // the other holder still wants it
  ExpectSame(direct, Create(file, D3DFMT_DXT5));
  PreparedTexture second;
  EXPECT_FALSE(TakePrefetchedTexture(file.data(), file.size(), D3DFMT_DXT5, &second))
      << "the file was prepared twice";
  D3DXCancelTexturePrefetch(later);  // taken already: nothing left to give up
  const TexturePrefetchCounts after = D3DXTexturePrefetchCounts();
  // Two requests count as one queued preparation and one taken. Neither cancel counts as giving
  // up: the first left another holder, and the second came after the taking.
  EXPECT_EQ(after.queued - before.queued, 1u);
  EXPECT_EQ(after.taken - before.taken, 1u);
  EXPECT_EQ(after.givenUp, before.givenUp);

  // The second round cancels the newer ticket first, the reverse of the first round, and takes
  // nothing in between, so the last cancel has to drop the preparation.
  const std::uint64_t a = D3DXPrefetchTextureFromFileInMemory(file.data(), size, D3DFMT_DXT5);
  const std::uint64_t b = D3DXPrefetchTextureFromFileInMemory(file.data(), size, D3DFMT_DXT5);
  D3DXCancelTexturePrefetch(b);
  D3DXCancelTexturePrefetch(a);
  EXPECT_FALSE(TakePrefetchedTexture(file.data(), file.size(), D3DFMT_DXT5, &second))
      << "kept after every ticket was given up";
}

TEST_F(TexturePrefetch, ASharedFileIsHeldWithoutACopyUntilItsPreparationIsTaken) {
  const Bytes file = MakeTga(32, false, false, Noise(80, 64, 11), 80, 64);
  const Made direct = Create(file, D3DFMT_DXT5);
  // This makes a separate buffer with the same content as file, so the later request through
  // file.data() can join only by comparing bytes, not addresses.
  auto shared = std::make_shared<const Bytes>(file);
  const std::uint64_t ticket = D3DXPrefetchTextureFromSharedFile(shared, D3DFMT_DXT5);
  ASSERT_NE(ticket, 0u);
  // One reference is the local pointer and the other belongs to the preparation.
  EXPECT_EQ(shared.use_count(), 2) << "the preparation holds the caller's bytes, not a copy";
  // A loader's copy of the same bytes joins it instead of queueing another.
  const std::uint64_t joined =
      D3DXPrefetchTextureFromFileInMemory(file.data(), static_cast<UINT>(file.size()), D3DFMT_DXT5);
  EXPECT_NE(joined, 0u);
  EXPECT_EQ(shared.use_count(), 2);
  ExpectSame(direct, Create(file, D3DFMT_DXT5));
  EXPECT_EQ(shared.use_count(), 1) << "taken, the preparation lets go of the bytes";
  D3DXCancelTexturePrefetch(ticket);
  D3DXCancelTexturePrefetch(joined);

  // Given up untaken, it lets go too (once a worker that has it is done).
  const std::uint64_t dropped = D3DXPrefetchTextureFromSharedFile(shared, D3DFMT_DXT1);
  ASSERT_NE(dropped, 0u);
  D3DXCancelTexturePrefetch(dropped);
  // Cancelling does not wait for a worker already busy with the file, so the count is polled, with
  // up to 2000 sleeps of at least a millisecond before the check below fails.
  for (int wait = 0; wait < 2000 && shared.use_count() > 1; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_EQ(D3DXPrefetchTextureFromSharedFile(nullptr, D3DFMT_DXT5), 0u);
}

TEST_F(TexturePrefetch, ADeviceThatSizesTheSmallLevelsItsOwnWayGetsTheTextureItWouldWithout) {
  // The prefetch keeps only the converted halving chain; a device whose small levels stay 4 x 4
  // needs other levels, made from the file again.
  trace_.Config().smallestTextureLevel = 4;
  const Bytes file = MakeTga(32, false, false, Noise(64, 32, 10), 64, 32);
  const UINT size = static_cast<UINT>(file.size());
  for (D3DFORMAT format : {D3DFMT_UNKNOWN, D3DFMT_DXT1}) {
    SCOPED_TRACE(format);
    const Made direct = Create(file, format);
    ASSERT_EQ(direct.result, S_OK);
    // A 64 x 32 image halves through 32 x 16, 16 x 8, 8 x 4, 4 x 2 and 2 x 1 to 1 x 1, seven
    // levels in all; the device setting changes the stored size of the small ones, not their
    // number.
    ASSERT_EQ(direct.levels.size(), 7u);
    ASSERT_NE(D3DXPrefetchTextureFromFileInMemory(file.data(), size, format), 0u);
    PreparedTexture peek;
    ExpectSame(direct, Create(file, format));
    // The preparation is used up even though its levels did not suit the device.
    EXPECT_FALSE(TakePrefetchedTexture(file.data(), file.size(), format, &peek));
  }
}

}  // namespace
