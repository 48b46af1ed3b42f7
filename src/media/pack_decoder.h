#pragma once
// The decoder of compressed pack entries: LZ77 over a 1 MiB window with canonical Huffman
// codes, and the multimedia mode that predicts audio-like bytes on up to four channels.

#include <cstdint>

constexpr std::uint32_t kPackWindowSize = 0x100000;
constexpr std::uint32_t kPackWindowMask = kPackWindowSize - 1;
constexpr std::uint32_t kPackInputSize = 8192;
// Bytes after the input buffer that the three-byte peek may touch; kept zero.
constexpr std::uint32_t kPackInputSlack = 8;

constexpr std::uint32_t kPackLiteralSymbols = 298;
constexpr std::uint32_t kPackDistanceSymbols = 48;
constexpr std::uint32_t kPackRepeatSymbols = 28;
constexpr std::uint32_t kPackBitLengthSymbols = 19;
constexpr std::uint32_t kPackAudioSymbols = 257;
constexpr std::uint32_t kPackLzTableSize =
    kPackLiteralSymbols + kPackDistanceSymbols + kPackRepeatSymbols;  // 374
constexpr std::uint32_t kPackMaxTableSize = 4 * kPackAudioSymbols;    // 1028

// Codes of up to this many bits decode with one lookup; longer ones take the limit search.
constexpr int kPackQuickBits = 10;
constexpr int kPackQuickLengthBits = 6;

struct DecodeTable {
  std::uint32_t count;
  std::uint32_t limits[16];
  std::uint32_t positions[16];
  std::uint32_t symbols[kPackLiteralSymbols];  // the largest alphabet of the format
  // quick[prefix]: symbol << kPackQuickLengthBits | code length, or 0 when the prefix needs
  // the full search. The length field is as wide as a 64-bit shift count, so the decoder
  // shifts by the entry itself.
  std::uint16_t quick[1u << kPackQuickBits];
};

struct AudioChannelState {
  std::int32_t K1, K2, K3, K4, K5;
  std::int32_t D1, D2, D3, D4;
  std::int32_t lastDelta;
  // Eleven error sums and one spare lane, so the sums update as three four-lane vectors.
  alignas(16) std::uint32_t Dif[12];
  std::uint32_t byteCount;
  std::int32_t lastChar;
};

struct PackDecoder {
  std::uint8_t* window;  // kPackWindowSize bytes, owned by the reader
  std::uint32_t unpackPosition;
  std::uint32_t flushedPosition;
  // The window is not cleared for each stream: until the stream first wraps, the bytes at and
  // after the unpack position were never written and read as the zero they would hold.
  bool windowWrapped;

  std::uint8_t input[kPackInputSize + kPackInputSlack];
  std::uint32_t inputAddress;
  std::uint32_t inputBit;
  std::int32_t inputTop;
  // Index just past the bytes of the input buffer that really came from the entry. Reading
  // beyond it means the stream is broken; the decoder stops there instead of spinning on
  // stale bytes.
  std::uint32_t inputValidEnd;
  bool inputOverrun;

  std::int64_t remaining;

  DecodeTable literalTable;
  DecodeTable distanceTable;
  DecodeTable repeatTable;
  DecodeTable bitLengthTable;
  DecodeTable audioTables[4];
  std::uint8_t previousLengths[kPackMaxTableSize];

  std::uint32_t distanceCache[4];
  std::uint32_t distanceCacheCounter;
  std::uint32_t lastDistance;
  std::uint32_t lastLength;

  bool audioMode;
  std::uint32_t channelCount;
  std::uint32_t currentChannel;
  std::int32_t channelDelta;
  AudioChannelState channels[4];

  bool primed;  // a compressed entry has been decoded since the window was set up
};

// Empty window, zero tables and state. The reader clears `primed` whenever it allocates a window;
// the decoder calls this itself when a continuing entry finds nothing to continue.
void PackResetDecoder(PackDecoder* decoder);

// Fills `table` from `n` code lengths (0 = absent).
void PackMakeDecodeTable(DecodeTable* table, const std::uint8_t* lengths, std::uint32_t n);

// One audio byte from a delta symbol (0..255) for channel `state`; updates the shared delta.
std::uint8_t PackDecodeAudioByte(AudioChannelState* state, std::int32_t* channelDelta,
                                 std::uint32_t symbol);

struct PackReader;
// Decodes the current entry of `reader` (its counts are set by the caller). Returns false when
// the stream ran past its packed data; the extraction then fails. An output overrun leaves the
// delivered length short of the unpacked size, which the caller refuses.
bool PackDecodeEntry(PackReader* reader, bool continuesSolid);
