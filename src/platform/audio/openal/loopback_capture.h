#pragma once
// Records what a run sounds like: the mix of OpenAL's loopback device, pulled in step with the
// caller's (virtual) clock and written as a 16-bit stereo WAV file.
//
// Use: BeginLoopbackCapture before the sound system starts (it installs this back end and makes
// its Init open the loopback device), RenderLoopbackCapture once per frame with the frame's
// virtual milliseconds, EndLoopbackCapture at the end. Fractions of a frame carry over, so N
// calls of S ms write N x S ms of sound. While the sound system is not running, silence is written
// for the time that passes.

#include <cstdint>

// Starts a capture into path (created or truncated) at 44100 Hz. False when the file cannot be
// created or a capture is already running.
bool BeginLoopbackCapture(const char* path);
// Appends the next milliseconds of the mix (fractions allowed).
bool RenderLoopbackCapture(double milliseconds);
// Completes the WAV header and closes the file. False when no capture was running or writing
// failed.
bool EndLoopbackCapture();
// Frames written so far by the running capture.
std::uint64_t LoopbackCaptureFrames();
