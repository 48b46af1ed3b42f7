/*
 * The app's overrides stand in for the real scene and sound work and write down that they were
 * reached, so tests judge a run by the order and presence of those entries. ShellTest keeps the
 * fake system in place around everything a derived fixture owns, and MakeBmp supplies bitmap bytes
 * for that system's resources.
 */
#pragma once
// What the shell tests share: a fake os host installed for the test's lifetime, and an
// application whose virtual slots record that they ran.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/fake/fake_os_host.h"
#include "shell/saver_app.h"

// The overrides that return a status report success, so none of them stops a run. RenderFrame and
// ShowLoadingScreen leave no entry, which keeps drawing out of comparisons of calls.
class RecordingApp : public CSaverApp {
 public:
  std::vector<std::string> calls;

  void FreeSound() override { calls.push_back("FreeSound"); }
  int FreeScene() override {
    calls.push_back("FreeScene");
    return 0;
  }
  void InitSound() override { calls.push_back("InitSound"); }
  int LoadScene(IDirect3DDevice8*) override {
    calls.push_back("LoadScene");
    return 0;
  }
  int FinishLoading(IDirect3DDevice8*) override {
    calls.push_back("FinishLoading");
    return 0;
  }
  int UpdateFrame(IDirect3DDevice8*, float elapsedMs) override {
    elapsed.push_back(elapsedMs);
    return 0;
  }
  int RenderFrame(IDirect3DDevice8*) override { return 0; }
  int SetDeviceStates(IDirect3DDevice8*) override {
    calls.push_back("SetDeviceStates");
    return 0;
  }
  int ShowLoadingScreen(IDirect3DDevice8*) override { return 0; }
  HRESULT QueryShaderCaps() override {
    calls.push_back("QueryShaderCaps");
    return S_OK;
  }
  void SetDefaults() override { calls.push_back("SetDefaults"); }

  // Shutdown is read from the record of FreeSound, so clearing calls also makes the run look
  // unfinished again.
  bool Ended() const {
    for (const std::string& c : calls)
      if (c == "FreeSound") return true;
    return false;
  }
  std::vector<float> elapsed;
};

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() { SetOsHost(&host); }
  // Derived members are already gone when this runs, and host itself is destroyed only afterwards.
  ~ShellTest() override { SetOsHost(nullptr); }

  FakeOsHost host;
};

// A tiny 24-bit bottom-up .bmp file image of the given size, every pixel the same colour.
inline std::vector<unsigned char> MakeBmp(int width, int height, unsigned char r, unsigned char g,
                                          unsigned char b) {
  // Rows in a .bmp are padded to a multiple of 4 bytes: a width of 155 needs 465 and takes 468.
  int stride = (width * 3 + 3) / 4 * 4;
  // The 54 bytes are the 14-byte file header and the 40-byte info header. A 155 by 115 image makes
  // 54 + 468 * 115 = 53874 bytes. The zero fill covers the padding and the header fields not set
  // below.
  std::vector<unsigned char> out(54 + static_cast<std::size_t>(stride) * height, 0);
  // Writes the lowest byte first, as the format wants: 300 in 4 bytes becomes 2C 01 00 00.
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put(2, static_cast<std::uint32_t>(out.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::size_t at = 54 + static_cast<std::size_t>(y) * stride + x * 3;
      // Pixels are stored blue first, then green, then red.
      out[at] = b;
      out[at + 1] = g;
      out[at + 2] = r;
    }
  return out;
}
