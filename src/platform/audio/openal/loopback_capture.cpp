#include "platform/audio/openal/loopback_capture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/audio/openal/openal_audio.h"

namespace {

constexpr int kCaptureRate = 44100;
constexpr int kCaptureChannels = 2;

struct Capture {
  std::FILE* file = nullptr;
  std::uint64_t frames = 0;
  double pendingFrames = 0.0;  // the fraction of a frame not yet written
  bool failed = false;
  std::vector<std::int16_t> block;
};

Capture g_capture;

// Stores the lowest byte first whatever the machine's own order: 44100 (0xAC44) becomes 44 AC 00
// 00.
void Put32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

void Put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// The 44-byte header of a PCM WAVE file holding dataBytes of samples.
void BuildHeader(unsigned char* h, std::uint32_t dataBytes) {
  const std::uint16_t blockAlign = kCaptureChannels * 2;
  std::copy_n("RIFF", 4, h);
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the data.
  Put32(h + 4, 36 + dataBytes);
  std::copy_n("WAVEfmt ", 8, h + 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, kCaptureChannels);
  Put32(h + 24, kCaptureRate);
  Put32(h + 28, kCaptureRate * blockAlign);
  Put16(h + 32, blockAlign);
  Put16(h + 34, 16);
  std::copy_n("data", 4, h + 36);
  Put32(h + 40, dataBytes);
}

}  // namespace

bool BeginLoopbackCapture(const char* path) {
  // Checked before fopen, whose "wb" mode would truncate the file of a capture already running to
  // the same path.
  if (g_capture.file != nullptr || path == nullptr) return false;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  unsigned char header[44];
  BuildHeader(header, 0);
  if (std::fwrite(header, 1, sizeof header, file) != sizeof header) {
    std::fclose(file);
    return false;
  }
  g_capture = Capture{};
  g_capture.file = file;
  // Init reads this setting when it opens the device, so it must be set before the sound system
  // starts.
  SetOpenAlLoopback(true);
  InstallAudioBackend(&OpenAlAudioEntryPoints());
  return true;
}

bool RenderLoopbackCapture(double milliseconds) {
  if (g_capture.file == nullptr || !(milliseconds >= 0.0)) return false;
  g_capture.pendingFrames += milliseconds * kCaptureRate / 1000.0;
  auto frames = static_cast<std::uint64_t>(std::floor(g_capture.pendingFrames));
  g_capture.pendingFrames -= static_cast<double>(frames);
  while (frames > 0) {
    int n = static_cast<int>(std::min<std::uint64_t>(frames, 4096));
    g_capture.block.assign(static_cast<std::size_t>(n) * kCaptureChannels, 0);
    // A run whose sound system is off (or not yet started) is recorded as silence.
    if (OpenAlLoopbackActive() && OpenAlOutputRate() == kCaptureRate) {
      RenderLoopbackAudio(g_capture.block.data(), n);
    }
    // The file is little-endian, as is every machine this runs on.
    std::size_t values = g_capture.block.size();
    if (std::fwrite(g_capture.block.data(), sizeof(std::int16_t), values, g_capture.file) !=
        values) {
      g_capture.failed = true;
    }
    g_capture.frames += static_cast<std::uint64_t>(n);
    frames -= static_cast<std::uint64_t>(n);
  }
  return !g_capture.failed;
}

bool EndLoopbackCapture() {
  if (g_capture.file == nullptr) return false;
  std::uint64_t bytes = g_capture.frames * kCaptureChannels * 2;
  if (bytes > 0xFFFFFFFFull - 36) {
    bytes = (0xFFFFFFFFull - 36) / 4 * 4;  // a WAV header cannot count more
    g_capture.failed = true;
  }
  unsigned char header[44];
  BuildHeader(header, static_cast<std::uint32_t>(bytes));
  // After a failure the && stops before the seek, and the placeholder header stays.
  bool ok = !g_capture.failed && std::fseek(g_capture.file, 0, SEEK_SET) == 0 &&
            std::fwrite(header, 1, sizeof header, g_capture.file) == sizeof header;
  // fclose comes first so that the file is closed even when ok is already false; it also reports
  // errors from buffered writes.
  ok = (std::fclose(g_capture.file) == 0) && ok;
  // This clears the frame count too, so read LoopbackCaptureFrames before ending.
  g_capture = Capture{};
  SetOpenAlLoopback(false);
  return ok;
}

std::uint64_t LoopbackCaptureFrames() { return g_capture.frames; }
