/*
 * Checks two decisions about preloading a software GL driver as plain functions of their
 * arguments: whether it is wanted, and which folders to search, in order.
 */
#include "platform/d3d8/gl/software_driver_preload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Folders = std::vector<std::string>;

// A missing render node decides alone, even against "0". With a node present, an unset, empty or
// "0" variable means no.
TEST(SoftwareDriverPreload, WantedWithoutARenderNodeOrWhenSoftwareIsForced) {
  const struct {
    bool renderNode;
    const char* alwaysSoftware;
    bool wanted;
  } cases[] = {
      {false, nullptr, true}, {true, nullptr, false}, {true, "", false},  {true, "0", false},
      {true, "1", true},      {true, "true", true},   {false, "0", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SoftwareDriverPreloadWanted(c.renderNode, c.alwaysSoftware), c.wanted)
        << "render node " << c.renderNode << ", LIBGL_ALWAYS_SOFTWARE "
        << (c.alwaysSoftware ? c.alwaysSoftware : "(unset)");
}

// An empty path counts as unset. Otherwise the C library's folder comes first, a /lib folder is
// followed by its /usr/lib twin, and a folder equal to a fixed one is listed once: /usr/lib64
// gives two entries, not three.
TEST(SoftwareDriverPreload, FoldersFollowTheDriversPathAloneWhenItIsSet) {
  const struct {
    const char* driversPath;
    const char* cLibrary;
    Folders expected;
  } cases[] = {
      {"/opt/mesa/dri", "/lib/x86_64-linux-gnu", {"/opt/mesa/dri"}},
      {"/a:/b::/a", "/lib/x86_64-linux-gnu", {"/a", "/b"}},  // empty and repeated entries dropped
      {nullptr, "/usr/lib/x86_64-linux-gnu", {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib64/dri", "/usr/lib/dri"}},
      {"", "/lib/x86_64-linux-gnu",
       {"/lib/x86_64-linux-gnu/dri", "/usr/lib/x86_64-linux-gnu/dri", "/usr/lib64/dri", "/usr/lib/dri"}},
      {nullptr, "/usr/lib64", {"/usr/lib64/dri", "/usr/lib/dri"}},
      {nullptr, "", {"/usr/lib64/dri", "/usr/lib/dri"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SoftwareDriverFolders(c.driversPath, c.cLibrary), c.expected)
        << (c.driversPath ? c.driversPath : "(unset)") << " / " << c.cLibrary;
}

}  // namespace
