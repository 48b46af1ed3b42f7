/*
 * Compresses entries into a RAR 2.0 bit stream, choosing for each segment between LZ matches and
 * audio prediction over one to four channels. Callers go through BeginEntry, EncodeEntry and
 * FinishEntry; EncodeEntry adds the bytes to the history and cuts them into segments,
 * EncodeSegment draws up a Plan for each allowed mode, and Emit writes the cheapest. Plans work on
 * copies of the match cache and channel state, and Emit copies back the winner's. State mirrors
 * what a decoder knows at the same point, so it has to move in step with the bits written.
 */
#include "stream_encoder.h"

#include <algorithm>
#include <cstring>

#include "media/pack_format_tables.h"

namespace {

constexpr std::uint32_t kMaxDistance = 0xFFFFF;
// The cached-distance form sends length - 2, and LengthCode covers values up to 255, so 257 is the
// longest match.
constexpr std::uint32_t kMaxMatch = 257;
constexpr std::uint32_t kHashBits = 16;
// Marks a token that has no second Huffman symbol.
constexpr std::uint16_t kNoSecond = 0xFFFF;
constexpr std::size_t kTrailingPad = 3;

// Scans down to the largest base not above the value; the caller sends the remainder as extra
// bits. There is no lower bound check, so entry 0 must be 0 for the loop to stop. DistanceCode and
// ShortCode work the same way.
std::uint32_t LengthCode(std::uint32_t value) {  // value 0..255 → index
  std::uint32_t i = 27;
  while (kPackLengthBase[i] > value) --i;
  return i;
}
std::uint32_t DistanceCode(std::uint32_t value) {  // distance − 1 → index
  std::uint32_t i = 47;
  while (kPackDistance.base[i] > value) --i;
  return i;
}
std::uint32_t ShortCode(std::uint32_t value) {  // distance − 1 (0..255) → index
  std::uint32_t i = 7;
  while (kPackShortBase[i] > value) --i;
  return i;
}

// Smallest length a match at this distance can be sent with.
std::uint32_t MinimumLength(std::uint32_t distance) {
  // Two bytes can be sent only by the short form, which reaches 256. The long form sends length -
  // 3, less one more for each threshold the distance has reached, and that unsigned value must not
  // drop below zero.
  if (distance <= 256) return 2;
  return 3 + (distance >= kPackLongerFrom) + (distance >= kPackLongerStillFrom);
}

// Computes the prediction for the next byte from a weighted sum in eighths, without changing the
// channel state. With all weights zero and a last byte of 100 it is 800 >> 3 = 100. The result has
// to equal the decoder's own prediction, or every later byte of the channel would come out wrong.
std::int32_t PredictAudio(const AudioChannelState& v, std::int32_t channelDelta) {
  std::int32_t D4 = v.D3, D3 = v.D2, D2 = v.lastDelta - v.D1, D1 = v.lastDelta;
  std::int32_t p =
      8 * v.lastChar + v.K1 * D1 + v.K2 * D2 + v.K3 * D3 + v.K4 * D4 + v.K5 * channelDelta;
  return (p >> 3) & 0xFF;
}

// A ring of the last four match distances. The k-th latest sits in slot (counter - k) & 3: with
// counter at 5 the latest is in slot 0 and the fourth latest in slot 1. Unused slots hold distance
// 0, which the match search rejects.
struct MatchCache {
  std::uint32_t cache[4];
  std::uint32_t counter;
  std::uint32_t lastDistance;
  std::uint32_t lastLength;
};

}  // namespace

struct PackStreamEncoder::State {
  std::vector<std::uint8_t> data;  // every byte of the stream so far
  // head holds the latest position for a hash, chain the previous position with the same hash,
  // indexed by position within the window; -1 ends a chain. Positions are 32-bit signed indices
  // into data.
  std::vector<std::int32_t> head, chain;
  // Positions below this one have been entered into the hash chains.
  std::size_t hashed = 0;

  // Code lengths of the last table header sent, the base for the deltas of the next one.
  std::uint8_t previous[kPackMaxTableSize];
  bool haveTables = false;
  bool audio = false;
  std::uint32_t channels = 1;
  HuffmanCode tables[4];  // LZ: literal, distance, repeat; audio: one per channel

  MatchCache match;
  AudioChannelState channel[4];
  std::int32_t channelDelta;
  std::uint32_t currentChannel;

  // Returns to what a decoder knows at the start of an independent entry. All of it must go
  // together: a match distance or table length left over would refer to data that decoder never
  // saw.
  void Reset() {
    data.clear();
    head.assign(1u << kHashBits, -1);
    chain.assign(kPackWindowSize, -1);
    hashed = 0;
    std::memset(previous, 0, sizeof previous);
    haveTables = false;
    audio = false;
    channels = 1;
    for (auto& t : tables) t = HuffmanCode{};
    match = MatchCache{};
    std::memset(channel, 0, sizeof channel);
    channelDelta = 0;
    currentChannel = 0;
  }
};

// A complete trial encoding of one segment. Tokens are held back because the Huffman codes depend
// on the frequencies of the whole segment. The match and channel members are the state after the
// segment, ready to be adopted by Emit.
struct PackStreamEncoder::Plan {
  bool audio = false;
  std::uint32_t channels = 1;
  std::vector<PackToken> tokens;
  std::vector<std::uint64_t> freq[4];
  std::uint64_t extraBits = 0;
  MatchCache match;
  AudioChannelState channel[4];
  std::int32_t channelDelta = 0;
  std::uint32_t currentChannel = 0;

  bool sendTables = false;
  std::vector<std::uint8_t> lengths;  // the whole table set when sendTables
  std::uint64_t cost = 0;
};

PackStreamEncoder::PackStreamEncoder(PackStreamOptions options)
    : options_(options), s_(std::make_unique<State>()) {
  s_->Reset();
}
PackStreamEncoder::~PackStreamEncoder() = default;

void PackStreamEncoder::BeginEntry(bool continuesSolid) {
  if (!continuesSolid) s_->Reset();
  lzSegments_ = audioSegments_ = 0;
  // Stays true until the entry's first tables are written. A continuing entry starts out with the
  // tables in force and can send symbols at once.
  entryFresh_ = !continuesSolid;
}

// Enters the positions before limit that have not been entered yet. A position needs three bytes
// to hash, so with 10 bytes of data position 7 is the last one possible, and 8 and 9 wait until a
// later entry adds more.
void PackStreamEncoder::InsertHash(std::size_t limit) {
  State& s = *s_;
  while (s.hashed < limit && s.hashed + 2 < s.data.size()) {
    const std::uint8_t* b = s.data.data() + s.hashed;
    std::uint32_t h =
        ((std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2]) * 2654435761u) >>
        (32 - kHashBits);
    // The old head must be saved in the chain before it is replaced, or the earlier positions
    // would be lost.
    s.chain[s.hashed & kPackWindowMask] = s.head[h];
    s.head[h] = static_cast<std::int32_t>(s.hashed);
    ++s.hashed;
  }
}

namespace {

struct Candidate {
  std::uint32_t length = 0, distance = 0;
  std::int64_t value = 0;  // bits saved against literals
};

// Estimates the gain before any codes exist, counting 9 bits for each literal and main symbol, 5
// for a distance symbol, 4 for a repeat of the last match, plus the extra bits. Repeating a match
// of length 10 saves 10 * 9 - 4 = 86 bits. The cases follow the same order as in addMatch, so the
// form priced is the form sent.
std::int64_t MatchValue(std::uint32_t length, std::uint32_t distance, const MatchCache& m) {
  std::int64_t cost;
  if (length == m.lastLength && distance == m.lastDistance) {
    cost = 4;
  } else if (distance == m.cache[(m.counter - 1) & 3] || distance == m.cache[(m.counter - 2) & 3] ||
             distance == m.cache[(m.counter - 3) & 3] || distance == m.cache[(m.counter - 4) & 3]) {
    std::uint32_t adj = (distance >= kPackCachedLongerFrom) + (distance >= kPackLongerFrom) +
                        (distance >= kPackLongerStillFrom);
    cost = 9 + kPackLengthBits[LengthCode(length - 2 - adj)];
  } else if (length == 2) {
    cost = 9 + kPackShortBits[ShortCode(distance - 1)];
  } else {
    std::uint32_t adj = (distance >= kPackLongerFrom) + (distance >= kPackLongerStillFrom);
    cost = 9 + kPackLengthBits[LengthCode(length - 3 - adj)] + 5 +
           kPackDistance.bits[DistanceCode(distance - 1)];
  }
  return std::int64_t{length} * 9 - cost;
}

}  // namespace

// Turns the segment into literals and matches against the whole history, including earlier entries
// of a solid stream. The cache is a copy that advances with each match, since later choices depend
// on it. d stays valid because data does not grow while planning.
PackStreamEncoder::Plan PackStreamEncoder::PlanLz(std::size_t start, std::size_t end) {
  State& s = *s_;
  Plan plan;
  plan.audio = false;
  plan.match = s.match;
  plan.freq[0].assign(kPackLiteralSymbols, 0);
  plan.freq[1].assign(kPackDistanceSymbols, 0);
  plan.freq[2].assign(kPackRepeatSymbols, 0);
  const std::uint8_t* d = s.data.data();

  auto findBest = [&](std::size_t p) {
    Candidate best;
    // Matches stop at the segment's end, so the next segment is free to change tables or mode at
    // its first byte.
    std::uint32_t maxLength = static_cast<std::uint32_t>(std::min<std::size_t>(kMaxMatch, end - p));
    if (maxLength < 2) return best;
    auto consider = [&](std::uint32_t distance) {
      if (distance == 0 || distance > p || distance > kMaxDistance) return std::uint32_t{0};
      const std::uint8_t* a = d + p;
      const std::uint8_t* b = d + p - distance;
      // The source may overlap the bytes being compared: at distance 1 a run of equal bytes
      // matches itself, as a decoder copies one byte at a time.
      std::uint32_t n = 0;
      while (n < maxLength && a[n] == b[n]) ++n;
      if (n < MinimumLength(distance)) return n;
      std::int64_t value = MatchValue(n, distance, plan.match);
      if (value > best.value) best = {n, distance, value};
      return n;
    };
    // Recent distances come first because they are cheap to send, and they can give two-byte
    // matches that the three-byte hash would miss.
    for (int k = 1; k <= 4; ++k) consider(plan.match.cache[(plan.match.counter - k) & 3]);
    // Stops short of p, so a position never finds itself as a candidate.
    InsertHash(p);
    if (best.length < maxLength && p + 2 < s.data.size()) {
      const std::uint8_t* b = d + p;
      std::uint32_t h =
          ((std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2]) * 2654435761u) >>
          (32 - kHashBits);
      std::int32_t candidate = s.head[h];
      std::uint32_t budget = options_.maxChain;
      while (candidate >= 0 && budget-- > 0) {
        std::size_t distance = p - static_cast<std::size_t>(candidate);
        // Chains lead to ever older positions, so the first one out of range ends the search.
        if (distance > kMaxDistance) break;
        // A candidate can beat the current length only if it also agrees at that offset, so one
        // comparison spares most full ones.
        if (d[candidate + best.length] == d[p + best.length] || best.length == 0) {
          std::uint32_t n = consider(static_cast<std::uint32_t>(distance));
          if (n >= maxLength) break;
        }
        candidate = s.chain[static_cast<std::size_t>(candidate) & kPackWindowMask];
      }
    }
    return best;
  };

  auto addLiteral = [&](std::uint8_t byte) {
    plan.tokens.push_back({byte, 0, 0, 0, kNoSecond, 0, 0});
    plan.freq[0][byte] += 1;
  };
  // Picks the form for a match, records its symbols and extra bits, and advances the planned
  // cache.
  auto addMatch = [&](std::uint32_t length, std::uint32_t distance) {
    MatchCache& m = plan.match;
    PackToken t{0, 0, 0, 0, kNoSecond, 0, 0};
    int repeat = 0;
    for (int k = 1; k <= 4; ++k)
      if (m.cache[(m.counter - k) & 3] == distance) {
        repeat = k;
        break;
      }
    std::uint32_t repAdj = (distance >= kPackCachedLongerFrom) + (distance >= kPackLongerFrom) +
                           (distance >= kPackLongerStillFrom);
    if (length == m.lastLength && distance == m.lastDistance) {
      t.symbol = kPackRepeatLastSymbol;
    } else if (repeat > 0 && length >= 2 + repAdj) {
      // The latest distance, repeat = 1, maps to kPackCachedDistanceSymbol itself and older ones
      // to the symbols after it.
      t.symbol = static_cast<std::uint16_t>(kPackCachedDistanceSymbol - 1 + repeat);
      // A match of length 10 with no distance adjustment sends v = 8, split into a table index and
      // the remainder above that index's base.
      std::uint32_t v = length - 2 - repAdj, r = LengthCode(v);
      t.table = 2;
      t.second = static_cast<std::uint16_t>(r);
      t.extraWidth2 = kPackLengthBits[r];
      t.extra2 = v - kPackLengthBase[r];
    } else if (length == 2) {
      std::uint32_t i = ShortCode(distance - 1);
      t.symbol = static_cast<std::uint16_t>(kPackShortMatchSymbol + i);
      t.extraWidth1 = kPackShortBits[i];
      t.extra1 = distance - 1 - kPackShortBase[i];
    } else {
      std::uint32_t v =
          length - 3 - (distance >= kPackLongerFrom) - (distance >= kPackLongerStillFrom);
      std::uint32_t i = LengthCode(v);
      std::uint32_t dc = DistanceCode(distance - 1);
      t.symbol = static_cast<std::uint16_t>(kPackLongMatchSymbol + i);
      t.extraWidth1 = kPackLengthBits[i];
      t.extra1 = v - kPackLengthBase[i];
      t.table = 1;
      t.second = static_cast<std::uint16_t>(dc);
      t.extraWidth2 = kPackDistance.bits[dc];
      t.extra2 = distance - 1 - kPackDistance.base[dc];
    }
    // Extra bits are sent raw and cost the same under any table, so they are summed apart from the
    // frequencies.
    plan.freq[0][t.symbol] += 1;
    if (t.second != kNoSecond) plan.freq[t.table][t.second] += 1;
    plan.extraBits += t.extraWidth1 + t.extraWidth2;
    plan.tokens.push_back(t);
    // The distance enters the ring even when it came from it, so the same value can fill several
    // slots.
    m.cache[m.counter & 3] = distance;
    m.counter += 1;
    m.lastDistance = distance;
    m.lastLength = length;
  };

  std::size_t p = start;
  Candidate current = findBest(p);
  while (p < end) {
    if (current.value <= 0) {
      addLiteral(d[p]);
      ++p;
      if (p < end) current = findBest(p);
      continue;
    }
    // Looks one byte ahead before committing: if the match at p saves 15 bits and the one at p + 1
    // saves 30, the byte at p goes out as a literal and the later match becomes current without a
    // second search. Matches of 64 bytes or more are taken at once to save that work.
    if (current.length < 64 && p + 1 < end) {
      Candidate next = findBest(p + 1);
      if (next.value > current.value) {
        addLiteral(d[p]);
        ++p;
        current = next;
        continue;
      }
    }
    addMatch(current.length, current.distance);
    p += current.length;
    if (p < end) current = findBest(p);
  }
  InsertHash(end);
  plan.freq[0][kPackLzTableSwitchSymbol] += 1;  // keeps a way to the next table open
  return plan;
}

// Deals the bytes to the channels in turn and replaces each by its difference from the prediction.
// The channel index carries on from the previous segment, so a segment need not start at channel
// 0.
PackStreamEncoder::Plan PackStreamEncoder::PlanAudio(std::size_t start, std::size_t end,
                                                     std::uint32_t channels) {
  State& s = *s_;
  Plan plan;
  plan.audio = true;
  plan.channels = channels;
  std::memcpy(plan.channel, s.channel, sizeof plan.channel);
  plan.channelDelta = s.channelDelta;
  // A table read with fewer channels than the current one restarts at channel 0.
  plan.currentChannel = s.currentChannel >= channels ? 0 : s.currentChannel;
  for (std::uint32_t c = 0; c < channels; ++c) plan.freq[c].assign(kPackAudioSymbols, 0);
  plan.tokens.reserve(end - start);
  for (std::size_t p = start; p < end; ++p) {
    std::uint32_t c = plan.currentChannel;
    std::int32_t predicted = PredictAudio(plan.channel[c], plan.channelDelta);
    // The difference is predicted minus actual, modulo 256: a prediction of 0 for byte 5 gives
    // 251, and 0 - 251 modulo 256 is 5 again.
    std::uint32_t symbol = static_cast<std::uint32_t>(predicted - s.data[p]) & 0xFF;
    // Advances the planned channel with the decoder's own routine, so both sides adapt
    // identically.
    PackDecodeAudioByte(&plan.channel[c], &plan.channelDelta, symbol);
    plan.tokens.push_back(
        {static_cast<std::uint16_t>(symbol), static_cast<std::uint8_t>(c), 0, 0, kNoSecond, 0, 0});
    plan.freq[c][symbol] += 1;
    plan.currentChannel = c + 1 == channels ? 0 : c + 1;
  }
  // The switch is sent under whichever channel is current at that moment, so every channel's table
  // needs a code for it.
  for (std::uint32_t c = 0; c < channels; ++c) plan.freq[c][kPackAudioTableSwitchSymbol] += 1;
  InsertHash(end);
  return plan;
}

// Measures the header by writing it to a scratch writer, once from zero and once as deltas, and
// reports the smaller. On a tie the version from zero wins.
std::uint64_t PackStreamEncoder::TableHeaderBits(bool audio, std::uint32_t channels,
                                                 const std::vector<std::uint8_t>& lengths,
                                                 bool* keep) const {
  std::uint64_t best = UINT64_MAX;
  for (int k = 0; k < 2; ++k) {
    // Deltas only against a table of the same shape: other readers do not agree on what the
    // lengths beyond a shorter table hold.
    if (k == 1 && (!s_->haveTables || s_->audio != audio || (audio && s_->channels != channels)))
      break;
    BitWriter probe;
    std::uint8_t previous[kPackMaxTableSize];
    // WriteTableHeader overwrites the array it is given, so each trial gets a copy.
    std::memcpy(previous, s_->previous, sizeof previous);
    WriteTableHeader(probe, audio, channels, lengths, k == 1, previous);
    if (probe.BitCount() < best) {
      best = probe.BitCount();
      *keep = k == 1;
    }
  }
  return best;
}

// Sends the code lengths of all tables as one run-length coded list, itself under a small Huffman
// code whose lengths go first. The list is gathered before anything is written, because that code
// depends on its frequencies. previous is updated to the lengths sent.
void PackStreamEncoder::WriteTableHeader(BitWriter& out, bool audio, std::uint32_t channels,
                                         const std::vector<std::uint8_t>& lengths,
                                         bool keepPrevious, std::uint8_t* previous) const {
  if (!keepPrevious) std::memset(previous, 0, kPackMaxTableSize);
  const std::size_t n = lengths.size();
  struct Rle {
    std::uint8_t symbol, width;
    std::uint32_t extra;
  };
  std::vector<Rle> rle;
  for (std::size_t i = 0; i < n;) {
    std::uint8_t L = lengths[i];
    std::size_t run = 1;
    if (L == 0) {
      while (i + run < n && lengths[i + run] == 0 && run < 138) ++run;
      // Symbol 18 stands for 11 to 138 zeros; the 7 extra bits hold run - 11, at most 127.
      if (run >= 11) {
        rle.push_back({18, 7, static_cast<std::uint32_t>(run - 11)});
        i += run;
        continue;
      }
      // Symbol 17 stands for 3 to 10 zeros, with run - 3 in 3 bits.
      if (run >= 3) {
        run = std::min<std::size_t>(run, 10);
        rle.push_back({17, 3, static_cast<std::uint32_t>(run - 3)});
        i += run;
        continue;
      }
    } else if (i > 0 && L == lengths[i - 1]) {
      while (i + run < n && lengths[i + run] == L && run < 6) ++run;
      // Symbol 16 repeats the preceding length 3 to 6 times, with run - 3 in 2 bits. It needs a
      // predecessor, hence i > 0 above.
      if (run >= 3) {
        rle.push_back({16, 2, static_cast<std::uint32_t>(run - 3)});
        i += run;
        continue;
      }
    }
    // Other lengths go as a difference modulo 16: 5 where the previous table had 7 is sent as 14,
    // and 7 + 14 modulo 16 is 5.
    rle.push_back({static_cast<std::uint8_t>((L - previous[i]) & 15), 0, 0});
    ++i;
  }
  std::vector<std::uint64_t> freq(kPackBitLengthSymbols, 0);
  for (const Rle& r : rle) freq[r.symbol] += 1;
  HuffmanCode code = MakeCanonicalCode(BuildCodeLengths(freq));

  out.Write(audio ? 1 : 0, 1);
  out.Write(keepPrevious ? 1 : 0, 1);
  if (audio) out.Write(channels - 1, 2);
  // Four bits are enough because BuildCodeLengths limits codes to 15.
  for (std::uint32_t i = 0; i < kPackBitLengthSymbols; ++i) out.Write(code.lengths[i], 4);
  for (const Rle& r : rle) {
    out.Write(code.codes[r.symbol], code.lengths[r.symbol]);
    out.Write(r.extra, r.width);
  }
  std::memcpy(previous, lengths.data(), n);
}

// Makes the given lengths the tables in force. They arrive as one list in header order: one block
// per channel for audio; literal, distance and repeat for LZ.
void PackStreamEncoder::InstallTables(bool audio, std::uint32_t channels,
                                      const std::vector<std::uint8_t>& lengths) {
  State& s = *s_;
  s.haveTables = true;
  s.audio = audio;
  if (audio) {
    s.channels = channels;
    if (s.currentChannel >= channels) s.currentChannel = 0;
    for (std::uint32_t c = 0; c < channels; ++c)
      s.tables[c] = MakeCanonicalCode(std::vector<std::uint8_t>(
          lengths.begin() + kPackAudioSymbols * c, lengths.begin() + kPackAudioSymbols * (c + 1)));
  } else {
    auto slice = [&](std::size_t from, std::size_t count) {
      return MakeCanonicalCode(
          std::vector<std::uint8_t>(lengths.begin() + from, lengths.begin() + from + count));
    };
    s.tables[0] = slice(0, kPackLiteralSymbols);
    s.tables[1] = slice(kPackLiteralSymbols, kPackDistanceSymbols);
    s.tables[2] = slice(kPackLiteralSymbols + kPackDistanceSymbols, kPackRepeatSymbols);
  }
}

namespace {

// Bits of the symbol that announces a table read under the current tables.
std::uint64_t SwitchBits(bool audio, std::uint32_t channel, const HuffmanCode* tables) {
  const HuffmanCode& t = audio ? tables[channel] : tables[0];
  std::uint32_t symbol = audio ? kPackAudioTableSwitchSymbol : kPackLzTableSwitchSymbol;
  return symbol < t.lengths.size() ? t.lengths[symbol] : 0;
}

}  // namespace

// Compares real costs in bits. Each plan is priced with new tables and, where possible, with those
// in force, and the cheapest plan is emitted.
void PackStreamEncoder::EncodeSegment(std::size_t start, std::size_t end) {
  State& s = *s_;
  std::vector<Plan> plans;
  if (options_.mode != PackStreamMode::kAudioOnly) plans.push_back(PlanLz(start, end));
  if (options_.mode != PackStreamMode::kLzOnly)
    for (std::uint32_t c = 1; c <= 4; ++c) plans.push_back(PlanAudio(start, end, c));

  Plan* best = nullptr;
  for (Plan& plan : plans) {
    std::uint32_t tableCount = plan.audio ? plan.channels : 3;
    // Cost with fresh tables.
    std::vector<std::uint8_t> lengths;
    for (std::uint32_t t = 0; t < tableCount; ++t) {
      std::vector<std::uint8_t> l = BuildCodeLengths(plan.freq[t]);
      lengths.insert(lengths.end(), l.begin(), l.end());
    }
    std::uint64_t coded = 0;
    for (std::uint32_t t = 0, at = 0; t < tableCount; ++t) {
      std::vector<std::uint8_t> l(lengths.begin() + at, lengths.begin() + at + plan.freq[t].size());
      coded += CodedBits(plan.freq[t], l);
      at += static_cast<std::uint32_t>(plan.freq[t].size());
    }
    bool keep = false;
    std::uint64_t fresh =
        coded + plan.extraBits + TableHeaderBits(plan.audio, plan.channels, lengths, &keep);
    // Unless the entry is fresh, new tables must be announced by a switch symbol under the old
    // ones, and its bits count too.
    if (s.haveTables && !entryFresh_) fresh += SwitchBits(s.audio, s.currentChannel, s.tables);
    // Cost with the tables in force, when they can send every symbol.
    std::uint64_t kept = UINT64_MAX;
    if (s.haveTables && !entryFresh_ && s.audio == plan.audio &&
        (!plan.audio || s.channels == plan.channels)) {
      kept = plan.extraBits;
      for (std::uint32_t t = 0; t < tableCount && kept != UINT64_MAX; ++t) {
        // The tables in force were built for other data and may lack a code for a symbol used
        // here; UINT64_MAX then rules them out and must not be added to.
        std::uint64_t bits = CodedBits(plan.freq[t], s.tables[t].lengths);
        kept = bits == UINT64_MAX ? UINT64_MAX : kept + bits;
      }
    }
    // With fresh at 9000 bits and kept at 9100 new tables are sent; on a tie the old ones stay.
    plan.sendTables = kept == UINT64_MAX || fresh < kept;
    plan.cost = plan.sendTables ? fresh : kept;
    if (plan.sendTables) plan.lengths = std::move(lengths);
    // The pointer stays valid because plans no longer grows. Ties go to the earlier plan: LZ
    // first, then fewer channels.
    if (best == nullptr || plan.cost < best->cost) best = &plan;
  }
  Emit(*best);
}

void PackStreamEncoder::Emit(Plan& plan) {
  State& s = *s_;
  if (plan.sendTables) {
    // A fresh entry opens directly with its tables. Later ones are announced by a switch symbol,
    // which has to be written before InstallTables replaces the codes it is read with.
    if (!entryFresh_) {
      if (s.audio)
        WriteAudioSymbol(s.currentChannel, kPackAudioTableSwitchSymbol);
      else
        WriteLzSymbol(kPackLzTableSwitchSymbol);
    }
    bool keep = false;
    // Repeats the choice made while planning; s.previous has not changed since, so the header has
    // the size that was priced.
    TableHeaderBits(plan.audio, plan.channels, plan.lengths, &keep);
    WriteTableHeader(out_, plan.audio, plan.channels, plan.lengths, keep, s.previous);
    InstallTables(plan.audio, plan.channels, plan.lengths);
    entryFresh_ = false;
  }
  for (const PackToken& t : plan.tokens) {
    if (plan.audio) {
      const HuffmanCode& c = s.tables[t.table];
      out_.Write(c.codes[t.symbol], c.lengths[t.symbol]);
      continue;
    }
    // The order is fixed by the format: main symbol, its extra bits, second symbol, its extra
    // bits. Widths of zero write nothing.
    out_.Write(s.tables[0].codes[t.symbol], s.tables[0].lengths[t.symbol]);
    out_.Write(t.extra1, t.extraWidth1);
    if (t.second != kNoSecond) {
      const HuffmanCode& c = s.tables[t.table];
      out_.Write(c.codes[t.second], c.lengths[t.second]);
      out_.Write(t.extra2, t.extraWidth2);
    }
  }
  // Adopts the state the winning plan ended with. The other mode's state stays as it was, ready
  // for its next segment.
  if (plan.audio) {
    std::memcpy(s.channel, plan.channel, sizeof s.channel);
    s.channelDelta = plan.channelDelta;
    s.currentChannel = plan.currentChannel;
    ++audioSegments_;
  } else {
    s.match = plan.match;
    ++lzSegments_;
  }
}

// Segments bound how far one set of tables applies before the choice is made again.
// options_.segmentSize must be above zero, or the loop would not advance.
void PackStreamEncoder::EncodeEntry(const std::uint8_t* bytes, std::size_t size) {
  State& s = *s_;
  std::size_t start = s.data.size();
  s.data.insert(s.data.end(), bytes, bytes + size);
  for (std::size_t at = start; at < s.data.size();) {
    std::size_t end = std::min<std::size_t>(s.data.size(), at + options_.segmentSize);
    EncodeSegment(at, end);
    at = end;
  }
}

std::vector<std::uint8_t> PackStreamEncoder::FinishEntry() {
  if (entryFresh_) {
    // A fresh entry always opens with tables, even when it has no bytes.
    std::vector<std::uint64_t> none(kPackLzTableSize, 0);
    std::vector<std::uint8_t> lengths(kPackLzTableSize, 0);
    // Two one-bit codes form a complete literal table; the distance and repeat tables stay without
    // codes.
    lengths[0] = lengths[1] = 1;
    WriteLzTables(lengths, false);
  }
  // Some readers fetch a few bytes ahead of the last symbol; three zero bytes satisfy them
  // while staying below the five the decoder needs before it reads tables past an entry's end.
  std::vector<std::uint8_t> bytes = out_.Finish();
  bytes.insert(bytes.end(), kTrailingPad, 0);
  return bytes;
}

// Writes and installs given LZ lengths without planning. No switch symbol is sent, so in the
// middle of an entry the caller must write one first.
void PackStreamEncoder::WriteLzTables(const std::vector<std::uint8_t>& lengths374,
                                      bool keepPrevious) {
  WriteTableHeader(out_, false, 1, lengths374, keepPrevious, s_->previous);
  InstallTables(false, 1, lengths374);
  entryFresh_ = false;
}

// Takes kPackAudioSymbols lengths for each channel, one channel after another. As with
// WriteLzTables, announcing the change is up to the caller.
void PackStreamEncoder::WriteAudioTables(const std::vector<std::uint8_t>& lengths,
                                         std::uint32_t channels, bool keepPrevious) {
  WriteTableHeader(out_, true, channels, lengths, keepPrevious, s_->previous);
  InstallTables(true, channels, lengths);
  entryFresh_ = false;
}

// Uses the tables in force, so some must have been installed. A symbol whose length is 0 would
// write no bits and vanish from the stream. The same holds for the three writers below.
void PackStreamEncoder::WriteLzSymbol(std::uint32_t symbol) {
  const HuffmanCode& c = s_->tables[0];
  out_.Write(c.codes[symbol], c.lengths[symbol]);
}
void PackStreamEncoder::WriteDistanceSymbol(std::uint32_t symbol) {
  const HuffmanCode& c = s_->tables[1];
  out_.Write(c.codes[symbol], c.lengths[symbol]);
}
void PackStreamEncoder::WriteRepeatSymbol(std::uint32_t symbol) {
  const HuffmanCode& c = s_->tables[2];
  out_.Write(c.codes[symbol], c.lengths[symbol]);
}
void PackStreamEncoder::WriteAudioSymbol(std::uint32_t channel, std::uint32_t symbol) {
  const HuffmanCode& c = s_->tables[channel];
  out_.Write(c.codes[symbol], c.lengths[symbol]);
}
// Sends raw extra bits after a symbol. Like the symbol writers, it leaves the history and match
// cache alone.
void PackStreamEncoder::WriteBits(std::uint32_t value, std::uint32_t width) {
  out_.Write(value, width);
}
