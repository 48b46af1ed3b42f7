/*
 * Exercises the texture store against a tracing Direct3D 8 device, checking both the store's own
 * state and the calls that reach the device. A fixture creates the device and host but leaves the
 * store uninitialised, so a test can first change what the device accepts and then call Init.
 * Images built in memory go through Load, after which the trace log shows the format and size of
 * the textures requested, and the fake host shows the warnings raised. The cases cover format
 * choice, reuse by name and folder, failed loads, binding, release, and the limits on slots and
 * name length.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "gfx/texture_store.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/os/os_host.h"
#include "support/trace_device_fixture.h"
#include "test_pack.h"

namespace {

using gfx_test::Bytes;

// A 2 x 2 uncompressed 32-bit TGA with alpha.
Bytes SmallTga() {
  // The 18-byte header gives type 2, width 2, height 2, 32 bits per pixel and eight alpha bits.
  // Each pixel below is blue 10, green 20, red 30, alpha 128, so the alpha is neither absent nor
  // fully opaque.
  Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
  for (int i = 0; i < 4; ++i) tga.insert(tga.end(), {10, 20, 30, 128});
  return tga;
}

// Shared set-up for the store tests. Changes to trace.Config() that should affect format selection
// belong before Init, because the store queries the device there.
class TextureStoreTest : public ::testing::Test {
 protected:
  TextureStoreTest() {
    // The host is installed first so that it is already in place for everything the set-up calls.
    SetOsHost(&host);
    d3d = trace.CreateDirect3D();
    D3DPRESENT_PARAMETERS pp = TestPresentParameters(true, FALSE);
    CreateHalDevice(d3d, pp, &device, D3DCREATE_HARDWARE_VERTEXPROCESSING, window);
  }
  // Textures go before the device that made them, and the device before its Direct3D object. The
  // host is detached last, while the member it points to still exists.
  ~TextureStoreTest() override {
    store->ReleaseAllTextures();
    if (device != nullptr) device->Release();
    d3d->Release();
    SetOsHost(nullptr);
  }

  // Kept out of the constructor so that tests can configure refusals first, or leave the store
  // without a device altogether.
  void Init() { store->InitTextureStore(d3d, device, D3DFMT_X8R8G8B8, window); }

  TextureRecord Load(const Bytes& bytes, const char* name, const char* folder = "texture\\") {
    return store->LoadTextureFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), name,
                                        folder);
  }

  // Searches the whole log, so the count includes every creation attempt since the fixture began,
  // failed ones too.
  std::vector<TraceCall> Creations() { return trace.Log().Named("CreateTexture"); }

  // Members are destroyed in reverse order, so the store goes before the trace environment and the
  // host outlives both.
  FakeOsHost host;
  TraceEnvironment trace;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  // A made-up handle that the tests only need to recognise again, as the owner of a warning box.
  HWND window = reinterpret_cast<HWND>(0x1234);
  std::unique_ptr<TextureStore> store = std::make_unique<TextureStore>();
  Bytes jpeg = gfx_test::EncodeSolidJpeg(8, 8, 200, 100, 50);
};

TEST_F(TextureStoreTest, JpegOnACompressingDeviceBecomesDxt1AndTgaKeepsItsFormat) {
  Init();
  EXPECT_TRUE(store->compressedAvailable);
  EXPECT_EQ(store->compressedFormat, D3DFMT_DXT5);
  EXPECT_EQ(store->opaqueCompressedFormat, D3DFMT_DXT1);
  EXPECT_EQ(store->fallbackFormat, D3DFMT_A1R5G5B5);
  EXPECT_EQ(store->maxTextureWidth, 2048);

  const TextureRecord digit = Load(jpeg, "digit_0.JPG", "Digits\\");
  EXPECT_EQ(digit.index, 0);
  EXPECT_STREQ(digit.name, "");
  EXPECT_STREQ(digit.directory, "digit_0.JPG");  // the loader puts the file name here
  const TextureRecord smoke = Load(SmallTga(), "smoke.tga");
  EXPECT_EQ(smoke.index, 1);

  // CreateTexture's arguments are width, height, levels, usage, format and pool, so Arg(0) is the
  // width, Arg(4) the format and Arg(5) the pool.
  const auto made = Creations();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].Arg(4), static_cast<DWORD>(D3DFMT_DXT1));  // a JPEG has no alpha to keep
  EXPECT_EQ(made[0].Arg(5), static_cast<DWORD>(D3DPOOL_MANAGED));
  EXPECT_EQ(made[0].Arg(0), 8u);
  EXPECT_EQ(made[1].Arg(4), static_cast<DWORD>(D3DFMT_A8R8G8B8));  // the file's own, with alpha
  EXPECT_TRUE(store->slots[0].loaded);
  EXPECT_TRUE(store->slots[1].loaded);
  EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(TextureStoreTest, FormatChoiceFollowsWhatTheDeviceAccepts) {
  // Refusing the first choice of each kind exposes the next: DXT5 gives way to DXT4 for alpha, and
  // A1R5G5B5 to R5G6B5 for the fallback.
  trace.Config().failCheckFormats = {D3DFMT_DXT5, D3DFMT_A1R5G5B5};
  Init();
  EXPECT_EQ(store->compressedFormat, D3DFMT_DXT4);
  EXPECT_EQ(store->fallbackFormat, D3DFMT_R5G6B5);
  // CheckDeviceFormat takes the adapter format as argument 2, the usage as 3 and the resource type
  // as 4. Every query must ask about plain textures on the display format given to Init.
  for (const TraceCall& c : trace.Log().Named("CheckDeviceFormat")) {
    EXPECT_EQ(c.Arg(2), static_cast<DWORD>(D3DFMT_X8R8G8B8));
    EXPECT_EQ(c.Arg(3), 0u);
    EXPECT_EQ(c.Arg(4), static_cast<DWORD>(D3DRTYPE_TEXTURE));
  }
}

TEST_F(TextureStoreTest, FormatOfEachFileFollowsItsAlphaAndTheDevice) {
  // D3DFMT_UNKNOWN as the expected value means that the file's own format is kept. A bitmap gets
  // the alpha format because, unlike a JPEG, its name does not rule out alpha.
  struct Case {
    std::set<DWORD> refused;
    const char* name;
    D3DFORMAT expected;
  } cases[] = {
      {{}, "sky.jpg", D3DFMT_DXT1},
      {{}, "SKY.JPEG", D3DFMT_DXT1},
      {{}, "Black.bmp", D3DFMT_DXT5},
      {{}, "tree.tga", D3DFMT_UNKNOWN},
      {{D3DFMT_DXT1}, "sky.jpg", D3DFMT_DXT5},  // no DXT1: the alpha format, as for any file
      {{D3DFMT_DXT5}, "sky.jpg", D3DFMT_DXT1},
      {{D3DFMT_DXT5}, "Black.bmp", D3DFMT_DXT4},
  };
  // Every case needs its own environment and store, since the refusals must be set before
  // InitTextureStore asks about formats. No image is loaded; FormatFor decides from the name
  // alone.
  for (const Case& c : cases) {
    TraceEnvironment environment;
    environment.Config().failCheckFormats = c.refused;
    IDirect3D8* direct3d = environment.CreateDirect3D();
    TextureStore formats;
    formats.InitTextureStore(direct3d, device, D3DFMT_X8R8G8B8, window);
    EXPECT_EQ(formats.FormatFor(c.name), c.expected)
        << c.name << " with " << c.refused.size() << " refused";
    direct3d->Release();
  }
}

// A software rasteriser takes block formats only for textures drawn magnified: the sky's faces
// are compressed there (whichever separator their names use), nothing else is.
TEST_F(TextureStoreTest, SkyFacesAloneAreCompressedWhereOnlyMagnifiedTexturesMayBe) {
  // The whole DXT family, used in the cases either as refused outright or as accepted only for
  // magnified textures.
  const std::set<DWORD> blockFormats = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4,
                                        D3DFMT_DXT5};
  struct Case {
    // Formats in the first set are refused for any use; those in the second are refused unless the
    // query is for magnified textures only. Both sets empty describes a device with full
    // compression.
    std::set<DWORD> refused, refusedUnlessMagnified;
    bool useCompression;
    const char* name;
    D3DFORMAT expected;
  } cases[] = {
      {{}, blockFormats, true, "Texture\\SkyBox\\valley_bk.jpg", D3DFMT_DXT1},
      {{}, blockFormats, true, "texture/skybox/valley_up.JPG", D3DFMT_DXT1},
      {{}, blockFormats, true, "Texture\\Terra\\meadow.jpg", D3DFMT_UNKNOWN},
      {{}, blockFormats, true, "meadow.jpg", D3DFMT_UNKNOWN},
      {{}, blockFormats, true, "Texture\\SkyBox", D3DFMT_UNKNOWN},             // the folder alone
      {{}, blockFormats, true, "Texture\\SkyBox\\cloud.tga", D3DFMT_UNKNOWN},  // keeps its alpha
      {{}, blockFormats, true, "Texture\\SkyBox\\haze.bmp", D3DFMT_UNKNOWN},   // may hold alpha
      {{}, blockFormats, false, "Texture\\SkyBox\\valley_bk.jpg", D3DFMT_UNKNOWN},
      {blockFormats, {}, true, "Texture\\SkyBox\\valley_bk.jpg", D3DFMT_UNKNOWN},  // no S3TC at all
      {{}, {}, true, "Texture\\SkyBox\\valley_bk.jpg", D3DFMT_DXT1},  // compressing: as every JPEG
      {{D3DFMT_DXT1}, {}, true, "Texture\\SkyBox\\valley_bk.jpg", D3DFMT_DXT5},
  };
  for (const Case& c : cases) {
    TraceEnvironment environment;
    environment.Config().failCheckFormats = c.refused;
    environment.Config().failCheckFormatsUnlessMagnified = c.refusedUnlessMagnified;
    IDirect3D8* direct3d = environment.CreateDirect3D();
    TextureStore formats;
    formats.InitTextureStore(direct3d, device, D3DFMT_X8R8G8B8, window);
    // Switched after initialisation, so the case with false proves that FormatFor consults the
    // flag itself, not just what set-up found.
    formats.useCompression = c.useCompression;
    EXPECT_EQ(formats.FormatFor(c.name), c.expected)
        << c.name << " refused " << c.refused.size() << "/" << c.refusedUnlessMagnified.size()
        << (c.useCompression ? "" : " without compression");
    direct3d->Release();
  }
}

TEST_F(TextureStoreTest, WithoutCompressionFilesKeepTheirFormat) {
  // All five block formats are refused, so no compressed choice remains and the JPEG, which has no
  // alpha, is created as X8R8G8B8.
  trace.Config().failCheckFormats = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4,
                                     D3DFMT_DXT5};
  Init();
  EXPECT_FALSE(store->compressedAvailable);
  Load(jpeg, "grass.jpg");
  ASSERT_EQ(Creations().size(), 1u);
  EXPECT_EQ(Creations()[0].Arg(4), static_cast<DWORD>(D3DFMT_X8R8G8B8));
}

TEST_F(TextureStoreTest, SameNameAndFolderIsLoadedOnce) {
  Init();
  const Bytes tga = SmallTga();
  // The pair of name and folder identifies a texture. The second call must return the first slot
  // without another CreateTexture, even though it passes the image bytes again.
  const TextureRecord first = Load(tga, "coronaringa.tga", "texture\\");
  const TextureRecord again = Load(tga, "coronaringa.tga", "texture\\");
  EXPECT_EQ(again.index, first.index);
  EXPECT_EQ(Creations().size(), 1u);
  // Another folder, or another letter case, is another texture.
  EXPECT_EQ(Load(tga, "coronaringa.tga", "Models\\").index, 1);
  EXPECT_EQ(Load(tga, "CoronaRingA.tga", "texture\\").index, 2);
  // Slots 0, 1 and 2 are taken; the repeated load added none.
  EXPECT_EQ(store->count, 3);
  EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(TextureStoreTest, CorruptImageWarnsOnceAndKeepsItsEmptySlot) {
  Init();
  const Bytes junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  // The name claims a JPEG but the bytes are plain text, so decoding fails whatever format was
  // chosen.
  const TextureRecord broken = Load(junk, "bark.jpg");
  // The failed file still occupies slot 0. That is what lets a later request for the same name
  // find it and skip both the decoding and the warning.
  EXPECT_EQ(broken.index, 0);
  EXPECT_FALSE(store->slots[0].loaded);
  EXPECT_EQ(store->slots[0].texture, nullptr);
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text,
            "Texture bark.jpg not loaded. There why some objects will be white color.");
  EXPECT_EQ(host.Boxes()[0].caption, "Warning!");
  EXPECT_EQ(host.Boxes()[0].type, MB_ICONWARNING);
  EXPECT_EQ(host.Boxes()[0].owner, window);
  EXPECT_TRUE(host.CursorHidden());

  // The second request returns the same slot and the number of boxes stays at one.
  EXPECT_EQ(Load(junk, "bark.jpg").index, 0);
  EXPECT_EQ(host.Boxes().size(), 1u);
  // Binding the empty slot clears the stage.
  store->BindTexture(1, broken);
  // SetTexture's arguments are the stage and the texture, so a zero in Arg(1) is a null texture.
  const auto binds = trace.Log().Named("SetTexture");
  ASSERT_EQ(binds.size(), 1u);
  EXPECT_EQ(binds[0].Arg(0), 1u);
  EXPECT_EQ(binds[0].Arg(1), 0u);
}

TEST_F(TextureStoreTest, FullSizeFailureRetriesSmallInTheFallbackFormat) {
  // The retry size is the smaller of 256 and the device's limit. With a limit of 128 the 8 x 8
  // image is therefore recreated at 128 x 128.
  trace.Config().adapters[0].caps.MaxTextureWidth = 128;
  // This refuses DXT1 when a texture is created, not when the format is queried. The store thus
  // still picks DXT1 and meets the failure only at CreateTexture.
  trace.Config().failTextureFormats = {D3DFMT_DXT1};
  Init();
  const TextureRecord record = Load(jpeg, "sky.jpg");
  EXPECT_EQ(record.index, 0);
  EXPECT_TRUE(store->slots[0].loaded);
  const auto made = Creations();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].Arg(4), static_cast<DWORD>(D3DFMT_DXT1));
  EXPECT_EQ(made[1].Arg(0), 128u);  // 256, or the device's maximum when smaller
  EXPECT_EQ(made[1].Arg(1), 128u);
  EXPECT_EQ(made[1].Arg(4), static_cast<DWORD>(D3DFMT_A1R5G5B5));
  // A retry that succeeds is silent; the user is warned only when no texture results.
  EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(TextureStoreTest, OutOfVideoMemoryHasItsOwnWarning) {
  // Zero creations are allowed before failure, so the smaller retry fails as well and the load
  // ends with the video memory error.
  trace.Config().texturesBeforeFailure = 0;
  trace.Config().textureError = D3DERR_OUTOFVIDEOMEMORY;
  Init();
  Load(jpeg, "Land.jpg");
  // One box for the file, not one per failed attempt.
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text,
            "Not enought video memory to load Land.jpg. There why some objects will be white "
            "color.");
}

TEST_F(TextureStoreTest, BindTextureChecksStageAndIndex) {
  Init();
  const TextureRecord record = Load(jpeg, "a.jpg");
  // Nothing is bound between this mark and the checks below that should reach the device, so the
  // same mark serves for both the empty list and the later list of three calls.
  const std::size_t mark = trace.Log().Mark();
  store->BindTexture(8, record);  // no such stage
  // A fresh record has index -1; setting 5 points it past the single slot in use.
  TextureRecord outside;
  outside.index = 5;  // no such slot
  store->BindTexture(0, outside);
  EXPECT_TRUE(trace.Log().Since(mark).empty());

  // Index -1 is handled before the stage check: stage 9 goes through to the device here, while
  // stage 8 with a real record was dropped above.
  TextureRecord none;
  store->BindTexture(9, none);  // -1 clears whatever the stage number
  store->BindTexture(7, record);
  store->BindTexture(7, record);  // no cache: every bind reaches the device
  const auto calls = trace.Log().Since(mark);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Text(), "SetTexture(9, 0)");
  EXPECT_EQ(calls[1].Arg(0), 7u);
  EXPECT_NE(calls[1].Arg(1), 0u);
  EXPECT_EQ(calls[2].Arg(1), calls[1].Arg(1));
}

TEST_F(TextureStoreTest, WithoutADeviceNothingIsLoadedOrBound) {
  // Init is not called, so the store has no device. The record still receives the file name but no
  // index, and no slot is used.
  const TextureRecord record = Load(jpeg, "digit_1.JPG");
  EXPECT_EQ(record.index, -1);
  EXPECT_STREQ(record.directory, "digit_1.JPG");
  EXPECT_EQ(store->count, 0);
  // Index -1 would normally clear the stage; without a device even that call is left out.
  store->BindTexture(0, record);
  EXPECT_EQ(trace.Log().Count("SetTexture"), 0u);
  EXPECT_EQ(trace.Log().Count("CreateTexture"), 0u);
}

TEST_F(TextureStoreTest, ReleaseAllKeepsSlotsAndNames) {
  Init();
  const TextureRecord record = Load(jpeg, "a.jpg");
  Load(jpeg, "b.jpg");
  store->ReleaseAllTextures();
  // The trace environment lists the objects still alive by kind, so a texture that kept a
  // reference would show up here.
  for (const std::string& kind : trace.LiveObjects()) EXPECT_NE(kind, "Texture");
  EXPECT_EQ(store->count, 2);
  EXPECT_STREQ(store->slots[1].name, "b.jpg");
  EXPECT_FALSE(store->slots[0].loaded);
  // The name is matched before any loading, so a released texture keeps its index but is not
  // recreated. The creation count stays at the original two.
  EXPECT_EQ(Load(jpeg, "a.jpg").index, record.index);  // still known, not reloaded
  EXPECT_EQ(Creations().size(), 2u);
}

TEST_F(TextureStoreTest, FullStoreRefusesFurtherTextures) {
  Init();
  // A 1 x 1 image keeps filling every slot cheap.
  const Bytes tiny = gfx_test::EncodeSolidJpeg(1, 1, 0, 0, 0);
  for (int i = 0; i < kTextureSlotCount; ++i) {
    // Each name is new, so indices must rise by one from 0. ASSERT stops at the first mismatch
    // instead of repeating it for all remaining slots.
    ASSERT_EQ(Load(tiny, ("t" + std::to_string(i) + ".jpg").c_str()).index, i);
  }
  // Compared again after the refusal, to show that a full store turns the file away before
  // creating a texture.
  const std::size_t made = Creations().size();
  const TextureRecord refused = Load(tiny, "one_more.jpg");
  EXPECT_EQ(refused.index, -1);
  EXPECT_EQ(store->count, kTextureSlotCount);
  EXPECT_EQ(Creations().size(), made);
  // Names already in the store are still found.
  EXPECT_EQ(Load(tiny, "t999.jpg").index, 999);
}

TEST_F(TextureStoreTest, OverlongNamesAreCutAndStillFoundAgain) {
  Init();
  // 304 characters in all. Cutting to 127 removes the extension too, so the stored name consists
  // of nothing but x.
  const std::string longName = std::string(300, 'x') + ".jpg";
  const TextureRecord first = Load(jpeg, longName.c_str());
  EXPECT_EQ(std::strlen(store->slots[0].name), 127u);
  EXPECT_EQ(std::strlen(first.directory), 127u);
  // The lookup must cope with the cut: comparing the full 304 characters with the stored 127 would
  // never match, and each request would take another slot.
  EXPECT_EQ(Load(jpeg, longName.c_str()).index, first.index);
  EXPECT_EQ(Creations().size(), 1u);
}

}  // namespace
