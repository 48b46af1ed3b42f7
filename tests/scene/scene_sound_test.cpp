/*
 * Uses a recording audio backend to check that a frame makes six 3D placement calls while SFX is
 * on and none while it is off. The backend, the library binding and the sound tables outlive a
 * single test, so the fixture clears them both before and after.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio_library.h"
#include "platform/audio/fake/recording_audio.h"
#include "scene_rig.h"
#include "sound/sound_manager.h"

namespace {

class SceneSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRecordingAudio();
        ClearSoundTables();
        UnbindAudioLibrary();
        InstallAudioBackend(&RecordingAudioEntryPoints());
        bytes.assign(4096, 0x55);
        for (int id : {482, 483, 484}) rig.host.AddResource("WAVE", id, bytes.data(), bytes.size());
    }
    void TearDown() override {
        UnbindAudioLibrary();
        InstallAudioBackend(nullptr);
        ClearSoundTables();
    }
    int Placements() { return TheRecordingAudio().CountOf("ChannelSet3DPosition"); }

    SceneRig rig;
    std::vector<unsigned char> bytes;
};

TEST_F(SceneSoundTest, EffectsFollowTheCameraOnlyWhileSfxIsOn) {
    rig.saver->settings.Music = FALSE;
    rig.saver->settings.SFX = TRUE;
    rig.saver->InitSound();
    // Counting starts after InitSound, so placements made while starting up are left out.
    int before = Placements();
    rig.saver->director.view.eye = Vec3(31.1f, 1.25f, -12.58f);  // 10 units in front of the waterfall
    rig.saver->director.view.yaw = 90.0f;
    rig.saver->UpdateFrame(rig.device, 16.0f);
    EXPECT_EQ(before + 6, Placements());
    // The waterfall's roar (effect 4, placed first) sits straight ahead at distance 10.
    std::vector<std::string> placed = TheRecordingAudio().CallsTo("ChannelSet3DPosition");
    // The last six calls belong to this frame, so size - 6 is its first. The check keeps that
    // unsigned subtraction from wrapping.
    ASSERT_GE(placed.size(), 6u);
    EXPECT_NE(std::string::npos, placed[placed.size() - 6].find("(0,0,10)")) << placed[placed.size() - 6];

    rig.saver->settings.SFX = FALSE;
    rig.saver->UpdateFrame(rig.device, 16.0f);
    EXPECT_EQ(before + 6, Placements());
    rig.saver->FreeSound();
}

}  // namespace
