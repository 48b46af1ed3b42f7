#pragma once
// Small sound files made in memory for the back-end tests: PCM WAVE images and Ogg Vorbis
// streams of plain tones, and level measurements of rendered stereo.

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace audio_fixtures {

inline void Put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

inline void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Byte by byte, as Put32: GCC 12 takes a four-byte range insert into a still empty vector for an
// overflow (-Wstringop-overflow) that cannot happen.
inline void PutTag(std::vector<unsigned char>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

// A 16-bit PCM WAVE image of the given interleaved samples.
inline std::vector<unsigned char> WaveImage(const std::vector<std::int16_t>& samples, int channels,
                                            int rate) {
  std::vector<unsigned char> out;
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  PutTag(out, "RIFF");
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(channels));
  Put32(out, static_cast<std::uint32_t>(rate));
  Put32(out, static_cast<std::uint32_t>(rate * channels * 2));
  Put16(out, static_cast<unsigned>(channels * 2));
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (std::int16_t s : samples) Put16(out, static_cast<std::uint16_t>(s));
  return out;
}

inline std::vector<std::int16_t> Tone(double hz, double seconds, int rate, double level = 0.5) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<std::int16_t>(
        std::lround(level * 32767.0 * std::sin(2 * M_PI * hz * i / rate)));
  }
  return s;
}

// A mono 16-bit WAVE of a tone.
inline std::vector<unsigned char> ToneWave(double hz, double seconds, int rate = 22050,
                                           double level = 0.5) {
  return WaveImage(Tone(hz, seconds, rate, level), 1, rate);
}

// An Ogg Vorbis stream of a stereo tone whose length is a whole number of its periods, so that
// it loops without a step.
inline std::vector<unsigned char> ToneOgg(double hz, double seconds, int rate = 44100,
                                          double level = 0.5) {
  std::vector<unsigned char> out;
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, 2, rate, 0.5f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1234);
  auto append = [&](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet h1, h2, h3;
  vorbis_analysis_headerout(&dsp, &comment, &h1, &h2, &h3);
  ogg_stream_packetin(&stream, &h1);
  ogg_stream_packetin(&stream, &h2);
  ogg_stream_packetin(&stream, &h3);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) append(page);
  const long frames = static_cast<long>(seconds * rate);
  float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(frames));
  for (long i = 0; i < frames; ++i) {
    float v = static_cast<float>(level * std::sin(2 * M_PI * hz * i / rate));
    buffer[0][i] = v;
    buffer[1][i] = v;
  }
  vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
  vorbis_analysis_wrote(&dsp, 0);
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
      ogg_stream_packetin(&stream, &packet);
      while (ogg_stream_pageout(&stream, &page)) append(page);
    }
  }
  while (ogg_stream_flush(&stream, &page)) append(page);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

struct Levels {
  double left, right;  // RMS of each channel, 0..1 of full scale
};

// RMS of interleaved stereo frames [first, first + count).
inline Levels RmsOf(const std::vector<std::int16_t>& stereo, std::size_t first = 0,
                    std::size_t count = SIZE_MAX) {
  std::size_t frames = stereo.size() / 2;
  if (first > frames) first = frames;
  if (count > frames - first) count = frames - first;
  double l = 0, r = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    l += double(stereo[2 * i]) * stereo[2 * i];
    r += double(stereo[2 * i + 1]) * stereo[2 * i + 1];
  }
  double n = count ? static_cast<double>(count) : 1.0;
  return {std::sqrt(l / n) / 32768.0, std::sqrt(r / n) / 32768.0};
}

inline double Decibels(double rms) { return 20.0 * std::log10(rms > 0 ? rms : 1e-12); }

// Power of one frequency in the left channel of interleaved stereo (Goertzel's filter).
inline double PowerAt(const std::vector<std::int16_t>& stereo, double hz, int rate) {
  const double w = 2.0 * M_PI * hz / rate, k = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = 0; i < stereo.size(); i += 2) {
    double s0 = stereo[i] / 32768.0 + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

}  // namespace audio_fixtures
