// The OpenAL back end on an output device rather than the loopback one. OpenAL reads its driver
// list once per process, so each test runs its body in a child process of this program started
// with the driver list it needs: "null" (a device that mixes in real time into nothing) or a
// name no driver has (no device at all, as on a machine without a sound card).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixtures.h"
#include "platform/audio/openal/openal_audio.h"
#include "sound/sound_manager.h"

extern char** environ;

namespace {

constexpr const char* kChildMark = "QUELLORIN_AUDIO_DEVICE_CHILD";

bool InChild() { return std::getenv(kChildMark) != nullptr; }

// Runs the current test again in a child process with ALSOFT_DRIVERS set; true when it passed.
bool RunInChild(const char* drivers) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string filter =
      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::string driverVar = std::string("ALSOFT_DRIVERS=") + drivers;
  std::string mark = std::string(kChildMark) + "=1";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "ALSOFT_DRIVERS=", 15) != 0) env.emplace_back(*e);
  }
  env.push_back(driverVar);
  env.push_back(mark);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(OpenAlDeviceTest, StreamsKeepPlayingInRealTimeOnTheBackEndsOwnThread) {
  if (!InChild()) {
    EXPECT_TRUE(RunInChild("null"));
    return;
  }
  const AudioEntryPoints& al = OpenAlAudioEntryPoints();
  SetOpenAlLoopback(false);
  ASSERT_TRUE(al.Init(1, 44100, AUDIO_DEVICE_3D, nullptr, nullptr)) << al.ErrorGetCode();
  EXPECT_FALSE(OpenAlLoopbackActive());
  auto looped = audio_fixtures::ToneOgg(500, 0.3);
  auto once = audio_fixtures::ToneOgg(500, 1.0);
  DWORD a = al.StreamCreateFile(TRUE, looped.data(), 0, static_cast<DWORD>(looped.size()), 0);
  DWORD b = al.StreamCreateFile(TRUE, once.data(), 0, static_cast<DWORD>(once.size()), 0);
  al.ChannelPlay(a, TRUE);
  al.ChannelSetFlags(a, AUDIO_SAMPLE_LOOP);
  al.ChannelPlay(b, TRUE);
  // The four queued buffers hold under 0.4 s: the one-second stream only reaches its end, and
  // the looping one only goes on, if the back end's thread keeps decoding while nobody asks it to.
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  DWORD state = al.ChannelIsActive(a);
  EXPECT_TRUE(state == AUDIO_ACTIVE_PLAYING || state == AUDIO_ACTIVE_STALLED) << state;
  EXPECT_EQ(al.ChannelIsActive(b), AUDIO_ACTIVE_STOPPED);
  EXPECT_TRUE(al.Free());
}

// A process that ends while a stream plays, without Free (a run closed by its window), still
// exits normally: the stream thread is stopped as the back end goes, not left to abort the exit.
TEST(OpenAlDeviceTest, ProcessEndingWithoutFreeExitsNormally) {
  if (!InChild()) {
    EXPECT_TRUE(RunInChild("null"));
    return;
  }
  const AudioEntryPoints& al = OpenAlAudioEntryPoints();
  SetOpenAlLoopback(false);
  ASSERT_TRUE(al.Init(1, 44100, AUDIO_DEVICE_3D, nullptr, nullptr)) << al.ErrorGetCode();
  static auto looped = audio_fixtures::ToneOgg(500, 0.3);
  DWORD stream = al.StreamCreateFile(TRUE, looped.data(), 0, static_cast<DWORD>(looped.size()), 0);
  al.ChannelSetFlags(stream, AUDIO_SAMPLE_LOOP);
  al.ChannelPlay(stream, TRUE);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::exit(0);  // runs the static destructors with the stream thread still going
}

// Without any output device the manager ends up disabled and silent; nothing fails loudly.
TEST(OpenAlDeviceTest, WithoutAnOutputDeviceTheManagerStaysSilent) {
  if (!InChild()) {
    EXPECT_TRUE(RunInChild("no-such-driver"));
    return;
  }
  SetOpenAlLoopback(false);
  const AudioEntryPoints& al = OpenAlAudioEntryPoints();
  EXPECT_FALSE(al.Init(1, 44100, AUDIO_DEVICE_3D, nullptr, nullptr));
  EXPECT_EQ(al.ErrorGetCode(), AUDIO_ERROR_DEVICE);
  InstallAudioBackend(&al);
  SoundManager manager;
  manager.Init(nullptr);
  EXPECT_EQ(manager.enabled, 0u);
  auto tone = audio_fixtures::ToneWave(440, 0.1);
  int index = manager.LoadSampleFromMemory(tone.data(), static_cast<DWORD>(tone.size()), 0x30008);
  EXPECT_FALSE(manager.ValidSample(index));
  manager.PlaySample(index, TRUE);
  manager.Shutdown();
  InstallAudioBackend(nullptr);
}

}  // namespace
