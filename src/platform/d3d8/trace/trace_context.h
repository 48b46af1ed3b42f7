#pragma once
// What every trace object of one Direct3D object shares: the live configuration, the call log,
// the id counter and the register of live objects. Trace objects also keep their references
// apart: the Release a caller makes is logged, the holds a device keeps on bound resources are
// not.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/trace/trace_config.h"
#include "platform/d3d8/trace/trace_log.h"

class TraceDirect3D;
class TraceDevice;

struct TraceContext {
  TraceConfig config;
  TraceLog log;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::string> live;  // id -> kind of every object not yet freed
  TraceDirect3D* lastDirect3D = nullptr;      // the newest live ones (null once freed)
  TraceDevice* lastDevice = nullptr;

  std::uint64_t Register(const char* kind) {
    const std::uint64_t id = nextId++;
    live[id] = kind;
    return id;
  }
  void Unregister(std::uint64_t id) { live.erase(id); }

  // Applies the failWhen hook to a call whose own rules gave `hr`, stores the outcome in the
  // call and returns it; Record then logs it.
  HRESULT Decide(TraceCall& call, HRESULT hr) {
    if (SUCCEEDED(hr) && config.failWhen) {
      const HRESULT forced = config.failWhen(call);
      if (FAILED(forced)) hr = forced;
    }
    call.result = hr;
    return hr;
  }
  void Record(TraceCall call) { log.Record(std::move(call)); }
  HRESULT Finish(const char* name, std::initializer_list<std::uint64_t> args, HRESULT hr,
                 std::vector<float> data = {}) {
    TraceCall call{name, args, std::move(data), 0};
    hr = Decide(call, hr);
    Record(std::move(call));
    return hr;
  }
};

// Reference counting for trace objects. Release by a caller is logged as
// Release(id, references left); Hold and Drop are the device's own references.
template <typename Interface>
class TraceRefCounted : public Interface {
 public:
  ULONG AddRef() override {
    ++references_;
    context_->Record(TraceCall{"AddRef", {id_, references_}, {}, 0});
    return references_;
  }
  ULONG Release() override {
    if (references_ == 0) return 0;  // an extra Release is ignored, never a double free
    const ULONG left = references_ - 1;
    context_->Record(TraceCall{"Release", {id_, left}, {}, 0});
    return Drop();
  }
  void Hold() { ++references_; }
  ULONG Drop() {
    if (references_ == 0) return 0;
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  std::uint64_t TraceId() const { return id_; }
  ULONG ReferenceCount() const { return references_; }

 protected:
  TraceRefCounted(std::shared_ptr<TraceContext> context, const char* kind)
      : context_(std::move(context)), id_(context_->Register(kind)) {}
  ~TraceRefCounted() override { context_->Unregister(id_); }

  std::shared_ptr<TraceContext> context_;
  std::uint64_t id_;

 private:
  ULONG references_ = 1;
};

// Replaces a reference the device keeps (not logged): holds the new object first, so the same
// object may be passed again.
template <typename T>
void Rebind(T*& held, T* incoming) {
  if (incoming != nullptr) incoming->Hold();
  if (held != nullptr) held->Drop();
  held = incoming;
}
