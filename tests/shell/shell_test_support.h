/*
 * Runs the shell's own code with the scene, sound and device hooks replaced by stubs that succeed
 * at once. Most hooks add their name to calls in the order they ran; UpdateFrame stores its time
 * step in elapsed instead, and RenderFrame and ShowLoadingScreen leave no trace.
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
#include "support/solid_bmp.h"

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

  // Looks for a recorded FreeSound, so it stays true until calls is cleared.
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
  // This body runs before host is destroyed, so the global pointer never outlives it.
  ~ShellTest() override { SetOsHost(nullptr); }

  FakeOsHost host;
};
