// Faults the sanitized run found, each kept as a test once it was mended.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/trace/trace_environment.h"
#include "shell/shell_test_support.h"

namespace {

using OpenFindings = ShellTest;

// A second instance ends at once; the Direct3D object the device list made before the instance
// check goes with the application object, not at the end of the process (LeakSanitizer
// reported it for `quellorin /s` started beside a running `/t`).
TEST_F(OpenFindings, SecondInstanceReleasesItsDirect3DObject) {
  TraceEnvironment trace;
  host.AddOtherProgramWindow("Quellorin SS", "Quellorin SS");
  host.SetCommandLine("quellorin /s");
  {
    auto app = std::make_unique<RecordingApp>();
    app->CreateSaverWindow(nullptr);
    ASSERT_FALSE(app->canRun);
    EXPECT_EQ(0, app->Run());
  }
  EXPECT_EQ(std::vector<std::string>{}, trace.LiveObjects());
}

}  // namespace
