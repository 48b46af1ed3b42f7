#pragma once
// The entry point for tests: owns one trace configuration and call log, installs the factory
// so that Direct3DCreate8 returns trace objects, and finds the objects the code under test
// created.
//
//   TraceEnvironment trace;                       // installs itself
//   trace.Config().adapters[0].caps.MaxTextureWidth = 256;
//   ... run the code under test ...
//   EXPECT_EQ(trace.Log().Count("CreateDevice"), 1u);
//   EXPECT_EQ(trace.Device()->RenderState(D3DRS_ZENABLE), TRUE);
//
// The environment uninstalls the factory when it goes away; objects still alive then keep
// working (they share the configuration and log).

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/trace/trace_config.h"
#include "platform/d3d8/trace/trace_device.h"
#include "platform/d3d8/trace/trace_direct3d.h"
#include "platform/d3d8/trace/trace_log.h"

class TraceEnvironment {
 public:
  TraceEnvironment();
  ~TraceEnvironment();
  TraceEnvironment(const TraceEnvironment&) = delete;
  TraceEnvironment& operator=(const TraceEnvironment&) = delete;

  TraceConfig& Config() { return context_->config; }
  TraceLog& Log() { return context_->log; }

  // The newest Direct3D object and device still alive, or null.
  TraceDirect3D* Direct3D() const { return context_->lastDirect3D; }
  TraceDevice* Device() const { return context_->lastDevice; }

  // A Direct3D object made directly (one reference, the caller's), for tests that need no
  // factory.
  TraceDirect3D* CreateDirect3D();

  // Kinds of the objects not yet freed ("Device", "Texture", ...), in creation order: empty
  // after a clean shutdown.
  std::vector<std::string> LiveObjects() const;
  std::size_t LiveCount() const { return context_->live.size(); }

  // Makes Direct3DCreate8 return null (as when the runtime is missing), or trace objects again.
  void SetDirect3DMissing(bool missing);

 private:
  void Install();

  std::shared_ptr<TraceContext> context_;
};
