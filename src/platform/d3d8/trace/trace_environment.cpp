/*
 * Connects one shared TraceContext to the Direct3D factory, so objects made through it or directly
 * use the same log.
 */
#include "platform/d3d8/trace/trace_environment.h"

TraceEnvironment::TraceEnvironment() : context_(std::make_shared<TraceContext>()) { Install(); }

TraceEnvironment::~TraceEnvironment() { SetDirect3DFactory(nullptr); }

void TraceEnvironment::Install() {
  // A local copy lets the lambda capture the context by value instead of `this`, so the factory
  // does not depend on the environment's lifetime.
  std::shared_ptr<TraceContext> context = context_;
  SetDirect3DFactory([context](UINT) -> IDirect3D8* { return new TraceDirect3D(context); });
}

TraceDirect3D* TraceEnvironment::CreateDirect3D() { return new TraceDirect3D(context_); }

std::vector<std::string> TraceEnvironment::LiveObjects() const {
  std::vector<std::string> out;
  for (const auto& entry : context_->live) out.push_back(entry.second);
  return out;
}

void TraceEnvironment::SetDirect3DMissing(bool missing) {
  if (missing) {
    SetDirect3DFactory(nullptr);
  } else {
    Install();
  }
}
