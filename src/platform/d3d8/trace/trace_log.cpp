/*
 * Reads the recorded calls back in several forms for assertions. The queries scan from the oldest
 * call, keep that order and return copies, so their results survive later recording or Clear().
 */
#include "platform/d3d8/trace/trace_log.h"

#include <cstring>

float TraceCall::ArgFloat(std::size_t i) const {
  // Takes the low 32 bits as they are: 0x3F800000 gives 1.0f. A missing argument gives 0.0f.
  const DWORD bits = Arg(i);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::string TraceCall::Text() const {
  std::string text = name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(args[i]);
  }
  return text + ")";
}

std::vector<TraceCall> TraceLog::Since(std::size_t mark) const {
  // Also covers a mark taken before Clear(), which may lie past the new end. With five calls, mark
  // 3 returns calls 3 and 4.
  if (mark >= calls_.size()) return {};
  return std::vector<TraceCall>(calls_.begin() + static_cast<std::ptrdiff_t>(mark), calls_.end());
}

std::vector<TraceCall> TraceLog::Named(std::string_view name) const {
  return Where([name](const TraceCall& c) { return c.name == name; });
}

std::vector<TraceCall> TraceLog::Where(const std::function<bool(const TraceCall&)>& keep) const {
  std::vector<TraceCall> out;
  for (const TraceCall& c : calls_) {
    if (keep(c)) out.push_back(c);
  }
  return out;
}

std::size_t TraceLog::Count(std::string_view name) const {
  std::size_t n = 0;
  for (const TraceCall& c : calls_) n += c.name == name ? 1 : 0;
  return n;
}

std::size_t TraceLog::Find(std::string_view name, std::size_t from) const {
  // A start at or past the end gives npos. Pass the previous result plus one to find the next
  // match.
  for (std::size_t i = from; i < calls_.size(); ++i) {
    if (calls_[i].name == name) return i;
  }
  return npos;
}

std::vector<std::string> TraceLog::Names() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const TraceCall& c : calls_) out.push_back(c.name);
  return out;
}

std::vector<std::string> TraceLog::Texts() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const TraceCall& c : calls_) out.push_back(c.Text());
  return out;
}

std::vector<std::pair<DWORD, DWORD>> TraceLog::RenderStates() const {
  std::vector<std::pair<DWORD, DWORD>> out;
  for (const TraceCall& c : calls_) {
    if (c.name == "SetRenderState") out.emplace_back(c.Arg(0), c.Arg(1));
  }
  return out;
}

std::vector<TraceLog::StageState> TraceLog::TextureStageStates() const {
  std::vector<StageState> out;
  for (const TraceCall& c : calls_) {
    if (c.name == "SetTextureStageState") out.push_back({c.Arg(0), c.Arg(1), c.Arg(2)});
  }
  return out;
}
