// SIGTERM and SIGINT only ask for the end; the host's message pump then runs the end handler
// once, on the program's own thread, between messages.

#include <gtest/gtest.h>

#include <csignal>

#include "platform/os/sdl/hack_run.h"
#include "platform/os/sdl/sdl_os_host.h"

namespace {

int g_endCalls = 0;
void CountEnd() { ++g_endCalls; }

class TerminationSignal : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    g_endCalls = 0;
    host_.SetTerminationHandler(CountEnd);
  }
  void TearDown() override {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }
  void Pump() {
    MSG msg{};
    host_.PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
  }
  SdlOsHost host_;
};

TEST_P(TerminationSignal, ASignalEndsTheRunOnceFromThePump) {
  InstallTerminationSignals();
  Pump();
  EXPECT_EQ(g_endCalls, 0);
  ASSERT_EQ(std::raise(GetParam()), 0);  // the process goes on
  EXPECT_EQ(g_endCalls, 0);              // nothing runs inside the handler
  Pump();
  EXPECT_EQ(g_endCalls, 1);
  Pump();
  EXPECT_EQ(g_endCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGINT));

}  // namespace
