/*
 * Checks how the device list turns what Direct3D reports into a table of usable adapters, sorted
 * modes and capability flags, and how a stored choice is looked up in that table. A test first
 * shapes the trace configuration, then calls EnumerateDevices, which reads that configuration, and
 * then examines the list, the logged calls or the recorded message boxes. Selecting a mode and
 * filling the dialog controls work on the finished table, so they come after enumeration.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/device_list.h"
#include "platform/d3d8/trace/trace_environment.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/os/os_host.h"

namespace {

// The format comes before the rate here so that the rate can default, while D3DDISPLAYMODE stores
// the refresh rate ahead of the format; the braces swap them back.
D3DDISPLAYMODE Mode(UINT w, UINT h, D3DFORMAT f, UINT rate = 60) { return {w, h, rate, f}; }

class DeviceListTest : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so the host exists before its address is
  // installed.
  DeviceListTest() { SetOsHost(&host); }
  ~DeviceListTest() override {
    list.reset();  // the list releases its Direct3D object while the trace still exists
    SetOsHost(nullptr);
  }

  // Refers into the configured adapter vector, so assigning a new vector invalidates it; fetch it
  // again afterwards.
  TraceAdapter& Adapter0() { return trace.Config().adapters[0]; }
  // This is the first accepted adapter, which need not be the first one Direct3D reports. It is
  // meaningful after a successful enumeration.
  DeviceInfo& Device0() { return list->adapters[0].device; }

  // Writes each table entry as width x height / numeric format, so a whole table compares in one
  // expectation. D3DFMT_X8R8G8B8 is 22, D3DFMT_R5G6B5 is 23 and D3DFMT_X1R5G5B5 is 24, so
  // 640x480/22 is a 32-bit mode.
  std::vector<std::string> ModeTexts() {
    std::vector<std::string> texts;
    const DeviceInfo& d = Device0();
    for (std::uint32_t i = 0; i < d.modeCount; ++i) {
      texts.push_back(std::to_string(d.modes[i].width) + "x" + std::to_string(d.modes[i].height) +
                      "/" + std::to_string(static_cast<int>(d.modes[i].format)));
    }
    return texts;
  }

  FakeOsHost host;
  TraceEnvironment trace;
  std::unique_ptr<CDeviceList> list = std::make_unique<CDeviceList>();
};

TEST_F(DeviceListTest, DefaultAdapterListsSortedModesAndPicksTheSmallest) {
  ASSERT_EQ(list->EnumerateDevices(), 0);
  ASSERT_EQ(list->adapterCount, 1);
  EXPECT_STREQ(list->adapters[0].identifier.Description, "Trace Adapter");
  EXPECT_STREQ(Device0().typeName, "HAL");
  // Sorted by size; equal sizes keep the order their formats were first seen.
  EXPECT_EQ(ModeTexts(), (std::vector<std::string>{"640x480/22", "640x480/23", "800x600/22",
                                                   "800x600/23", "1024x768/22", "1024x768/23",
                                                   "1280x1024/22", "1280x1024/23"}));
  // The choice matches the first entry of the sorted table, 640x480/22, with the deepest supported
  // depth format and no antialiasing.
  EXPECT_EQ(list->chosen.width, 640u);
  EXPECT_EQ(list->chosen.height, 480u);
  EXPECT_EQ(list->chosen.format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(list->chosen.depthFormat, D3DFMT_D32);
  EXPECT_EQ(list->chosen.multiSampleType, D3DMULTISAMPLE_NONE);
  for (int p = 0; p < kMultiSampleTypeCount; ++p) EXPECT_TRUE(Device0().multiSampleSupported[p]);
  // Only the HAL device type and full-screen checks are asked.
  for (const TraceCall& c : trace.Log().Named("CheckDeviceType")) {
    // The arguments follow IDirect3D8::CheckDeviceType: 1 is the device type, 2 the display format
    // and 4 the windowed flag, where 0 means full screen.
    EXPECT_EQ(c.Arg(1), static_cast<DWORD>(D3DDEVTYPE_HAL));
    EXPECT_EQ(c.Arg(4), 0u);
  }
  EXPECT_EQ(trace.Log().Count("CheckDeviceType"), 2u);  // once per distinct format
}

TEST_F(DeviceListTest, ModesBelow640x400AreSkippedAndDuplicatesCollapse) {
  // The lower limit is inclusive and applies to each side: 639 x 480 fails on width, 640 x 399 on
  // height, and 640 x 400 stays. The two 1024 x 768 modes differ only in refresh rate, which is
  // not part of a table entry's identity.
  Adapter0().modes = {Mode(1024, 768, D3DFMT_X8R8G8B8, 60), Mode(639, 480, D3DFMT_X8R8G8B8),
                      Mode(640, 399, D3DFMT_X8R8G8B8),      Mode(1024, 768, D3DFMT_X8R8G8B8, 75),
                      Mode(640, 400, D3DFMT_X8R8G8B8),      Mode(320, 200, D3DFMT_R5G6B5)};
  ASSERT_EQ(list->EnumerateDevices(), 0);
  EXPECT_EQ(ModeTexts(), (std::vector<std::string>{"640x400/22", "1024x768/22"}));
  // R5G6B5 came only with a skipped mode, so it is never checked.
  for (const TraceCall& c : trace.Log().Named("CheckDeviceType")) {
    EXPECT_NE(c.Arg(2), static_cast<DWORD>(D3DFMT_R5G6B5));
  }
}

TEST_F(DeviceListTest, AdapterWithOnlySmallModesIsReplacedByTheNext) {
  TraceAdapter small = DefaultTraceAdapter();
  std::strcpy(small.identifier.Description, "Small");
  small.modes = {Mode(320, 240, D3DFMT_X8R8G8B8), Mode(512, 384, D3DFMT_R5G6B5)};
  TraceAdapter second = DefaultTraceAdapter();
  std::strcpy(second.identifier.Description, "Second");
  // Replaces the whole vector, so the unusable adapter has Direct3D ordinal 0 and the usable one
  // ordinal 1.
  trace.Config().adapters = {small, second};
  ASSERT_EQ(list->EnumerateDevices(), 0);
  ASSERT_EQ(list->adapterCount, 1);
  EXPECT_STREQ(list->adapters[0].identifier.Description, "Second");
  // The index counts accepted adapters, so the second Direct3D adapter sits at position 0.
  EXPECT_EQ(list->currentAdapter, 0);
  EXPECT_EQ(list->chosen.width, 640u);
}

TEST_F(DeviceListTest, ScreensSmallerThanEveryModeAreDrawnAtTheSmallestSizeKeepingTheirShape) {
  // No adapter has a mode of 640 x 400 or more: the small modes are enlarged to it instead of
  // leaving the saver without a device.
  Adapter0().modes = {Mode(160, 120, D3DFMT_X8R8G8B8), Mode(300, 200, D3DFMT_X8R8G8B8),
                      Mode(640, 120, D3DFMT_R5G6B5), Mode(0, 0, D3DFMT_X8R8G8B8)};
  ASSERT_EQ(list->EnumerateDevices(), 0);
  // The scale is the larger of 640 / width and 400 / height, and fractions round up. 160 x 120
  // grows by 4 to 640 x 480; 300 x 200 by 2.133 to 640 x 426.7, hence 427; 640 x 120 by 3.333 to
  // 2133.3 x 400, hence 2134. The 0 x 0 mode has no shape to keep and yields no entry.
  EXPECT_EQ(ModeTexts(), (std::vector<std::string>{"640x427/22", "640x480/22", "2134x400/23"}));
  EXPECT_EQ(list->chosen.width, 640u);
  EXPECT_EQ(list->chosen.height, 427u);
}

TEST_F(DeviceListTest, FailingFormatContributesNoModesDepthOrMultisample) {
  trace.Config().failDeviceTypeFormats = {D3DFMT_R5G6B5};
  // X8R8G8B8 offers no D32 and no antialiasing; R5G6B5 would have offered both if asked.
  trace.Config().failWhen = [](const TraceCall& c) -> HRESULT {
    // Argument 2 is the surface format and 4 the sample type. Type 0, no antialiasing, still
    // succeeds, so position 0 of the flags stays true.
    if (c.name == "CheckDeviceMultiSampleType" && c.Arg(2) == D3DFMT_X8R8G8B8 && c.Arg(4) != 0) {
      return D3DERR_NOTAVAILABLE;
    }
    // For this call argument 2 is the adapter format and 4 the depth format.
    if (c.name == "CheckDepthStencilMatch" && c.Arg(2) == D3DFMT_X8R8G8B8 &&
        c.Arg(4) == D3DFMT_D32) {
      return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
  };
  ASSERT_EQ(list->EnumerateDevices(), 0);
  EXPECT_EQ(ModeTexts(),
            (std::vector<std::string>{"640x480/22", "800x600/22", "1024x768/22", "1280x1024/22"}));
  EXPECT_FALSE(Device0().supportsD32);
  EXPECT_TRUE(Device0().supportsD24X8);
  EXPECT_TRUE(Device0().supportsD16);
  // Depth formats are preferred in the order D32, D24X8, D16, so refusing D32 moves the choice one
  // step down.
  EXPECT_EQ(list->chosen.depthFormat, D3DFMT_D24X8);
  EXPECT_TRUE(Device0().multiSampleSupported[0]);
  for (int p = 1; p < kMultiSampleTypeCount; ++p) EXPECT_FALSE(Device0().multiSampleSupported[p]);
  // The flags alone could not show that a rejected format was skipped, so the log is searched for
  // questions about it.
  for (const char* name : {"CheckDeviceMultiSampleType", "CheckDepthStencilMatch"}) {
    for (const TraceCall& c : trace.Log().Named(name)) {
      EXPECT_EQ(c.Arg(2), static_cast<DWORD>(D3DFMT_X8R8G8B8)) << c.Text();
    }
  }
}

TEST_F(DeviceListTest, FlagsAccumulateOverUsableFormats) {
  // Each format supports a different part; the device supports the union.
  trace.Config().failWhen = [](const TraceCall& c) -> HRESULT {
    // The two multisample refusals are crossed: R5G6B5 lacks 4 samples and X8R8G8B8 lacks 2. A
    // flag overwritten by the last format, instead of being combined, would lose one of them.
    if (c.name == "CheckDeviceMultiSampleType" && c.Arg(4) == 4 && c.Arg(2) == D3DFMT_R5G6B5) {
      return D3DERR_NOTAVAILABLE;
    }
    if (c.name == "CheckDeviceMultiSampleType" && c.Arg(4) == 2 && c.Arg(2) == D3DFMT_X8R8G8B8) {
      return D3DERR_NOTAVAILABLE;
    }
    // Argument 5 of CheckDeviceFormat is the format being asked about, and argument 2 the adapter
    // format it would be used with.
    if (c.name == "CheckDeviceFormat" && c.Arg(5) == D3DFMT_D32 && c.Arg(2) == D3DFMT_X8R8G8B8) {
      return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
  };
  ASSERT_EQ(list->EnumerateDevices(), 0);
  EXPECT_TRUE(Device0().multiSampleSupported[1]);  // 2 samples, from R5G6B5
  EXPECT_TRUE(Device0().multiSampleSupported[3]);  // 4 samples, from X8R8G8B8
  EXPECT_TRUE(Device0().supportsD32);              // from R5G6B5
}

TEST_F(DeviceListTest, DepthFallsBackToD16) {
  trace.Config().failDepthMatchFormats = {D3DFMT_D32, D3DFMT_D24X8};
  ASSERT_EQ(list->EnumerateDevices(), 0);
  EXPECT_FALSE(Device0().supportsD32);
  EXPECT_FALSE(Device0().supportsD24X8);
  EXPECT_EQ(list->chosen.depthFormat, D3DFMT_D16);
}

TEST_F(DeviceListTest, TwoSixteenBitFormatsGiveTwoEntriesAndTheFirstIsSelected) {
  Adapter0().modes = {Mode(800, 600, D3DFMT_X1R5G5B5), Mode(800, 600, D3DFMT_R5G6B5),
                      Mode(1024, 768, D3DFMT_X8R8G8B8)};
  ASSERT_EQ(list->EnumerateDevices(), 0);
  // X1R5G5B5 (24) precedes R5G6B5 (23) because it was listed first; the numeric format value plays
  // no part in the order.
  EXPECT_EQ(ModeTexts(), (std::vector<std::string>{"800x600/24", "800x600/23", "1024x768/22"}));
  // Moves away from entry 0 first, so that the later result 0 proves a real selection and not the
  // initial state.
  list->SelectDisplayMode(1024, 768, 32, 0);
  EXPECT_EQ(Device0().currentMode, 2u);
  // A stored mode carries bits per pixel, not a format. Both 800 x 600 entries count as 16 bits,
  // and the earlier one wins.
  list->SelectDisplayMode(800, 600, 16, 0);
  EXPECT_EQ(Device0().currentMode, 0u);
  EXPECT_EQ(list->chosen.format, D3DFMT_X1R5G5B5);
}

TEST_F(DeviceListTest, StoredModeThatNoLongerExistsKeepsTheCurrentMode) {
  ASSERT_EQ(list->EnumerateDevices(), 0);
  list->SelectDisplayMode(1600, 1200, 32, 0);
  EXPECT_EQ(Device0().currentMode, 0u);
  EXPECT_EQ(list->chosen.width, 640u);
  EXPECT_EQ(list->chosen.height, 480u);
  // Bits must match too: 1024 x 768 exists, but not at 24 bits.
  list->SelectDisplayMode(1024, 768, 24, 0);
  EXPECT_EQ(list->chosen.width, 640u);
  // With matching bits the same size is accepted, so the earlier refusals came from the lookup and
  // did not block later selections.
  list->SelectDisplayMode(1024, 768, 16, 0);
  EXPECT_EQ(list->chosen.width, 1024u);
  EXPECT_EQ(list->chosen.format, D3DFMT_R5G6B5);
}

TEST_F(DeviceListTest, UnsupportedMultisampleTypeLeavesTheChoice) {
  trace.Config().failMultiSampleTypes = {D3DMULTISAMPLE_4_SAMPLES};
  ASSERT_EQ(list->EnumerateDevices(), 0);
  // Mode and antialiasing are decided separately: the size changes to 800 x 600 although 4 samples
  // is refused.
  list->SelectDisplayMode(800, 600, 32, 4);
  EXPECT_EQ(list->chosen.multiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(list->chosen.width, 800u);
  list->SelectDisplayMode(800, 600, 32, 2);
  EXPECT_EQ(list->chosen.multiSampleType, D3DMULTISAMPLE_2_SAMPLES);
  // 1 is not in the list at all (position 1 is 2 samples).
  list->SelectDisplayMode(800, 600, 32, 1);
  // A refused type keeps the previous one, here 2 samples, and does not fall back to none.
  EXPECT_EQ(list->chosen.multiSampleType, D3DMULTISAMPLE_2_SAMPLES);
}

TEST_F(DeviceListTest, MissingDirect3DIsReported) {
  trace.SetDirect3DMissing(true);
  // The error codes have their top bit set, so the unsigned literal is cast to match the int that
  // EnumerateDevices returns.
  EXPECT_EQ(list->EnumerateDevices(), static_cast<int>(0x82000001u));
  EXPECT_EQ(list->d3d, nullptr);
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].owner, nullptr);
  EXPECT_EQ(host.Boxes()[0].caption, "Error!");
  EXPECT_EQ(host.Boxes()[0].type, MB_ICONERROR);
  EXPECT_EQ(host.Boxes()[0].text,
            "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
            "DirectX is correctly installed on your\nsystem.");
}

TEST_F(DeviceListTest, NoUsableAdapterReleasesDirect3DAndReports) {
  // These are the two formats the default adapter offers, so refusing both leaves it without a
  // single usable mode.
  trace.Config().failDeviceTypeFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  EXPECT_EQ(list->EnumerateDevices(), static_cast<int>(0x82000003u));
  EXPECT_EQ(list->d3d, nullptr);
  // Counts the trace's live objects: the null pointer above would also hold if the Direct3D object
  // had merely been forgotten.
  EXPECT_EQ(trace.LiveCount(), 0u);
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text, "Could not find any compatible Direct3D\ndevices.");
}

TEST_F(DeviceListTest, OtherCodesGetTheGenericMessage) {
  // The code is handed back unchanged, so a caller can report an error and return it in one step.
  EXPECT_EQ(list->ReportEnumerationError(42), 42);
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text, "Generic application error.");
}

TEST_F(DeviceListTest, TablesStopAtTheirLimits) {
  // 200 distinct sizes in one format: only the first 100 are collected.
  TraceAdapter many = DefaultTraceAdapter();
  many.modes.clear();
  // Widths fall from 2000 to 1801, so the first 100 are 2000 down to 1901. The limit acts before
  // sorting, which is why the smallest entry is 1901 and not 1801.
  for (UINT i = 0; i < 200; ++i) many.modes.push_back(Mode(2000 - i, 1000, D3DFMT_X8R8G8B8));
  // Twelve adapters are offered so that the adapter table fills up to its limit as well.
  trace.Config().adapters.assign(12, many);
  ASSERT_EQ(list->EnumerateDevices(), 0);
  EXPECT_EQ(list->adapterCount, kMaxAdapters);
  EXPECT_EQ(Device0().modeCount, 100u);
  EXPECT_EQ(Device0().modes[0].width, 1901u);  // the smallest of those collected
  EXPECT_EQ(Device0().modes[99].width, 2000u);
}

// Records what would go into the dialog's combo boxes, keyed by control id. Item numbers are
// positions in the vector, and SetItemData uses at(), so data for an item that was not added first
// throws instead of passing unnoticed.
class RecordingControls : public ModeControls {
 public:
  struct Item {
    std::string text;
    // The expected data values start at 0, so -1 exposes an item whose data was never set.
    LPARAM data = -1;
  };
  void ResetContent(int id) override {
    items[id].clear();
    // -1 means no selection, as in a Windows combo box.
    selected[id] = -1;
  }
  int AddString(int id, const char* text) override {
    items[id].push_back({text});
    return static_cast<int>(items[id].size()) - 1;
  }
  void SetItemData(int id, int item, LPARAM data) override { items[id].at(item).data = data; }
  void SetCurSel(int id, int item) override { selected[id] = item; }

  std::map<int, std::vector<Item>> items;
  std::map<int, int> selected;
};

TEST_F(DeviceListTest, FillModeControlsListsTypesAndModes) {
  // There are 16 choices, none and 2 to 16 samples; dropping 3 and 5 leaves the 14 items expected
  // below.
  trace.Config().failMultiSampleTypes = {D3DMULTISAMPLE_3_SAMPLES, D3DMULTISAMPLE_5_SAMPLES};
  Adapter0().modes = {Mode(800, 600, D3DFMT_R5G6B5), Mode(640, 480, D3DFMT_X8R8G8B8),
                      Mode(800, 600, D3DFMT_X8R8G8B8)};
  ASSERT_EQ(list->EnumerateDevices(), 0);
  list->SelectDisplayMode(800, 600, 32, 4);
  RecordingControls controls;
  // An old item is planted so that filling without a reset would give four modes instead of three.
  controls.items[kVideoModeComboId] = {{"stale"}};
  list->FillModeControls(controls);

  const auto& aa = controls.items[kAntialiasingComboId];
  ASSERT_EQ(aa.size(), 14u);
  EXPECT_EQ(aa[0].text, "None");
  EXPECT_EQ(aa[1].text, "2 samples");
  EXPECT_EQ(aa[2].text, "4 samples");  // 3 is not supported
  EXPECT_EQ(aa[3].text, "6 samples");
  EXPECT_EQ(aa[13].text, "16 samples");
  // The item data is the position in the shortened list, not the sample count: 4 samples carries
  // 2.
  for (std::size_t k = 0; k < aa.size(); ++k) EXPECT_EQ(aa[k].data, static_cast<LPARAM>(k));
  EXPECT_EQ(controls.selected[kAntialiasingComboId], 2);

  const auto& modes = controls.items[kVideoModeComboId];
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_EQ(modes[0].text, "640 x 480 32 bits");
  EXPECT_EQ(modes[1].text, "800 x 600 16 bits");
  EXPECT_EQ(modes[2].text, "800 x 600 32 bits");
  for (std::size_t j = 0; j < modes.size(); ++j) EXPECT_EQ(modes[j].data, static_cast<LPARAM>(j));
  // The table is 640x480/22, 800x600/23, 800x600/22, so the selected 32-bit mode is the last
  // entry.
  EXPECT_EQ(controls.selected[kVideoModeComboId], 2);
  EXPECT_EQ(list->chosen.multiSampleType, D3DMULTISAMPLE_4_SAMPLES);
}

TEST(DisplayFormatBits, ThirtyTwoOnlyForTheEightBitChannelFormats) {
  EXPECT_EQ(FormatBits(D3DFMT_A8R8G8B8), 32u);
  EXPECT_EQ(FormatBits(D3DFMT_X8R8G8B8), 32u);
  // R8G8B8 holds 24 bits per pixel but is still reported as 16, so a stored depth of 24 cannot
  // match it.
  for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_R8G8B8, D3DFMT_A1R5G5B5}) {
    EXPECT_EQ(FormatBits(f), 16u) << f;
  }
}

}  // namespace
