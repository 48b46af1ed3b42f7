#pragma once
// The ordered record of every call made to the trace device layer, with helpers to pick out
// the calls a test cares about.
//
// Each call keeps its name and its arguments as integers: enum and DWORD values as they are,
// floats as their bit patterns (compare with TraceCall::ArgFloat), objects as their trace ids
// (0 for null; ids count from 1 in creation order), other pointers as 1 (given) or 0 (null).
// Bulk payloads (matrices, constants, material and light fields, the Clear depth) go in `data`.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/win_types.h"

struct TraceCall {
  std::string name;
  std::vector<std::uint64_t> args;
  std::vector<float> data;
  HRESULT result = 0;  // what the call returned (0 for calls without a result)

  DWORD Arg(std::size_t i) const { return i < args.size() ? static_cast<DWORD>(args[i]) : 0; }
  float ArgFloat(std::size_t i) const;
  // "SetRenderState(7, 1)": name and arguments in decimal.
  std::string Text() const;
};

class TraceLog {
 public:
  void Record(TraceCall call) { calls_.push_back(std::move(call)); }
  void Clear() { calls_.clear(); }

  const std::vector<TraceCall>& Calls() const { return calls_; }
  std::size_t Size() const { return calls_.size(); }
  // A position to read from later: Since(Mark()) gives the calls made after this point.
  std::size_t Mark() const { return calls_.size(); }
  std::vector<TraceCall> Since(std::size_t mark) const;

  std::vector<TraceCall> Named(std::string_view name) const;
  std::vector<TraceCall> Where(const std::function<bool(const TraceCall&)>& keep) const;
  std::size_t Count(std::string_view name) const;
  // Index of the first call named `name` at or after `from`, or npos.
  std::size_t Find(std::string_view name, std::size_t from = 0) const;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  std::vector<std::string> Names() const;
  std::vector<std::string> Texts() const;
  // The SetRenderState calls as (state, value) pairs, in order.
  std::vector<std::pair<DWORD, DWORD>> RenderStates() const;
  // The SetTextureStageState calls as (stage, type, value), in order.
  struct StageState {
    DWORD stage, type, value;
    bool operator==(const StageState&) const = default;
  };
  std::vector<StageState> TextureStageStates() const;

 private:
  std::vector<TraceCall> calls_;
};
