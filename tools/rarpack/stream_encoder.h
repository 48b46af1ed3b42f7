#pragma once
// Encoder of the compressed pack stream (method 0x33). It keeps a mirror of everything the
// decoder tracks (previous code lengths, distance cache, last match, audio predictors, the
// current channel), so each symbol it writes decodes to exactly the bytes it was given.
//
// Input is cut into segments; each segment is sent either in LZ mode (LZ77 over the 1 MiB
// window with lazy matching, the distance cache, short-distance codes) or in multimedia mode
// on one to four channels, whichever costs fewer bits (or multimedia when forced). Code tables
// are rebuilt per segment and sent, as deltas of the previous lengths when that is shorter,
// only when the new statistics pay for the table.

#include <cstdint>
#include <memory>
#include <vector>

#include "bit_writer.h"
#include "huffman_code.h"
#include "media/pack_decoder.h"

enum class PackStreamMode { kAuto, kLzOnly, kAudioOnly };

struct PackStreamOptions {
  PackStreamMode mode = PackStreamMode::kAuto;
  std::uint32_t segmentSize = 12 * 10923;  // a multiple of every channel count
  std::uint32_t maxChain = 128;            // match-finder effort
};

// One symbol as the decoder reads it: a code from one of the tables plus extra bits.
struct PackToken {
  std::uint16_t symbol;
  std::uint8_t table;  // index into the current table set
  std::uint8_t extraWidth1, extraWidth2;
  std::uint16_t second;  // second coded symbol (distance or repeat-length), or 0xFFFF
  std::uint32_t extra1, extra2;
};

class PackStreamEncoder {
 public:
  explicit PackStreamEncoder(PackStreamOptions options = {});
  ~PackStreamEncoder();

  // Starts an entry. A fresh entry resets the stream state as the decoder does; a continuing
  // one (a later entry of a solid archive) keeps window, tables and predictors.
  void BeginEntry(bool continuesSolid);
  // Encodes the entry's bytes (all of them, in one call).
  void EncodeEntry(const std::uint8_t* bytes, std::size_t size);
  // The packed bytes of the entry.
  std::vector<std::uint8_t> FinishEntry();

  // Low-level writers for hand-made streams (tests): a table header from explicit lengths,
  // and single symbols with the current tables.
  void WriteLzTables(const std::vector<std::uint8_t>& lengths374, bool keepPrevious);
  void WriteAudioTables(const std::vector<std::uint8_t>& lengths, std::uint32_t channels,
                        bool keepPrevious);
  void WriteLzSymbol(std::uint32_t symbol);  // with the literal/length table
  void WriteDistanceSymbol(std::uint32_t symbol);
  void WriteRepeatSymbol(std::uint32_t symbol);
  void WriteAudioSymbol(std::uint32_t channel, std::uint32_t symbol);
  void WriteBits(std::uint32_t value, std::uint32_t width);

  // Statistics of the last entry: segments sent in each mode.
  std::uint32_t lzSegments() const { return lzSegments_; }
  std::uint32_t audioSegments() const { return audioSegments_; }

 private:
  struct State;
  struct Plan;
  void EncodeSegment(std::size_t start, std::size_t end);
  Plan PlanLz(std::size_t start, std::size_t end);
  Plan PlanAudio(std::size_t start, std::size_t end, std::uint32_t channels);
  void Emit(Plan& plan);
  void WriteTableHeader(BitWriter& out, bool audio, std::uint32_t channels,
                        const std::vector<std::uint8_t>& lengths, bool keepPrevious,
                        std::uint8_t* previous) const;
  std::uint64_t TableHeaderBits(bool audio, std::uint32_t channels,
                                const std::vector<std::uint8_t>& lengths, bool* keep) const;
  void InstallTables(bool audio, std::uint32_t channels, const std::vector<std::uint8_t>& lengths);
  void InsertHash(std::size_t limit);  // hashes every position below limit

  PackStreamOptions options_;
  std::unique_ptr<State> s_;
  BitWriter out_;
  std::uint32_t lzSegments_ = 0, audioSegments_ = 0;
  bool entryFresh_ = true;  // the entry's stream must open with a table header
};
