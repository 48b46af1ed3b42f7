/*
 * Checks that LoadMediaPack points a pack at the resource with the right type and id, or empties
 * it when there is none, and that PackExtract then delivers or refuses accordingly.
 */
#include <gtest/gtest.h>

#include "media_test_support.h"
#include "platform/os/fake/fake_os_host.h"
#include "platform/os/os_host.h"

namespace {

using namespace media_test;

class MediaPackLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { SetOsHost(&host_); }
  void TearDown() override { SetOsHost(nullptr); }
  FakeOsHost host_;
};

TEST_F(MediaPackLoaderTest, FindsThePackByIdUnderItsTypeInAnyCase) {
  Bytes land = TextBytes(4000, 41);
  Bytes archive = MakeArchive({Directory("Data"), File("Data\\Land.eld", land)});
  host_.AddResource("MEDIADATA", 453, archive.data(), archive.size());
  // Size and cursor start at 7 so that the test can see both being replaced.
  MediaPack pack{nullptr, 7, 7};
  LoadMediaPack(&pack, kMediaPackScene);
  EXPECT_EQ(pack.data, archive.data());  // the blob itself, not a copy
  EXPECT_EQ(pack.size, archive.size());
  EXPECT_EQ(pack.cursor, 0u);

  std::uint8_t* out = nullptr;
  std::uint32_t length = 0;
  // The entry was stored with a backslash and is asked for with a forward slash; both name the
  // same file.
  ASSERT_EQ(PackExtract(&out, &length, "Data/Land.eld", &pack, kMediaPackPassword), 1);
  EXPECT_EQ(Bytes(out, out + length), land);
  std::free(out);
}

TEST_F(MediaPackLoaderTest, AMissingResourceGivesAnEmptyPackThatFailsEveryRequest) {
  Bytes archive = MakeArchive({File("a.txt", TextBytes(10, 42))});
  host_.AddResource("MEDIADATA", 452, archive.data(), archive.size());
  host_.AddResource("SOUND", 453, archive.data(), archive.size());  // right id, wrong type
  // Filled with a usable archive beforehand: if the failed load left the old pointer in place,
  // this would show.
  MediaPack pack{archive.data(), 1, 1};
  LoadMediaPack(&pack, 453);
  EXPECT_EQ(pack.data, nullptr);
  EXPECT_EQ(pack.size, 0u);
  EXPECT_EQ(pack.cursor, 0u);
  // Any non-null address will do; the failing call must overwrite it.
  std::uint8_t* out = reinterpret_cast<std::uint8_t*>(&pack);
  std::uint32_t length = 3;
  EXPECT_EQ(PackExtract(&out, &length, "a.txt", &pack, nullptr), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(length, 0u);
}

}  // namespace
