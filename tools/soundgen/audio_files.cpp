/*
 * Turns per-channel sample vectors into a WAVE or an Ogg Vorbis file. Both writers build the
 * complete file as bytes in memory and open the path only at the end, so an encoder that refuses
 * its settings leaves an existing file untouched. The frame count comes from the first channel,
 * and the others are read to that same length. The WAVE path interleaves rounded integers, while
 * the Vorbis path feeds floats through encoder blocks, packets and pages.
 */
#include "audio_files.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace soundgen {
namespace {

void Put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

// Low byte first, as RIFF needs, whatever the host's byte order: 0x0102 gives 02 01 00 00.
void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutTag(std::vector<unsigned char>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

// Clamping comes before the cast, so loud input can't overflow. The scale is symmetric: -1.0 gives
// -32767, and -32768 is never produced.
std::int16_t ToPcm16(double v) {
  double s = std::round(std::clamp(v, -1.0, 1.0) * 32767.0);
  return static_cast<std::int16_t>(s);
}

bool WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered bytes, so a full disk may show up only here. The close comes first in
  // the test so that it runs even after a short write.
  return (std::fclose(f) == 0) && ok;
}

}  // namespace

bool WriteWave16(const std::string& path, int sampleRate,
                 const std::vector<std::vector<double>>& channels) {
  const unsigned numChannels = static_cast<unsigned>(channels.size());
  const std::size_t frames = channels.empty() ? 0 : channels[0].size();
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * numChannels * 2);
  std::vector<unsigned char> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes - 8 = 36.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, numChannels);
  Put32(out, static_cast<std::uint32_t>(sampleRate));
  Put32(out, static_cast<std::uint32_t>(sampleRate) * numChannels * 2);
  Put16(out, numChannels * 2);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (std::size_t i = 0; i < frames; ++i) {
    for (const auto& c : channels) Put16(out, static_cast<std::uint16_t>(ToPcm16(c[i])));
  }
  return WriteAll(path, out);
}

bool WriteOggVorbis(const std::string& path, int sampleRate,
                    const std::vector<std::vector<double>>& channels, float quality) {
  const int numChannels = static_cast<int>(channels.size());
  const long frames = channels.empty() ? 0 : static_cast<long>(channels[0].size());
  std::vector<unsigned char> out;

  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, numChannels, sampleRate, quality) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "quellorin soundgen");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x51554C4C);  // fixed serial: the file is the same every build

  // Copies at once, because the page points into memory that the stream reuses.
  auto appendPage = [&](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };

  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  // Flushing forces the three headers out now, so audio begins on a fresh page as Vorbis in Ogg
  // requires.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) appendPage(page);

  const long kChunk = 1024;
  long pos = 0;
  bool done = false;
  while (!done) {
    // 2500 frames go in as 1024, 1024 and 452; the next pass gets 0 and signals the end.
    long n = std::min(kChunk, frames - pos);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (int c = 0; c < numChannels; ++c) {
        for (long i = 0; i < n; ++i) buffer[c][i] = static_cast<float>(channels[c][pos + i]);
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      pos += n;
    } else {
      vorbis_analysis_wrote(&dsp, 0);  // end of data
    }
    // One write can complete no block or several, so drain until none is left.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          appendPage(page);
          if (ogg_page_eos(&page)) done = true;
        }
      }
    }
    if (n <= 0 && !done) {
      while (ogg_stream_flush(&stream, &page) != 0) appendPage(page);
      done = true;
    }
  }

  ogg_stream_clear(&stream);
  // The info goes last because the encoder state refers to it.
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return WriteAll(path, out);
}

}  // namespace soundgen
