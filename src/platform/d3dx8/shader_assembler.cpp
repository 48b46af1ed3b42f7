/*
 * Assembles vs.1.1 shader text into a token stream. D3DXAssembleShader wraps Vs11Assemble, which
 * runs one Assembler over the text: comments are blanked, then each line is taken as one
 * statement, split into operands, checked and encoded. The first error stops the run; its message
 * is kept and the tokens gathered so far are dropped, so callers get a whole program or none.
 */
#include "platform/d3dx8/shader_assembler.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/d3d8/vs11_tokens.h"
#include "platform/d3dx8/d3dx8_results.h"
#include "platform/d3dx8/vs11_program.h"

using namespace vs11;

namespace {

struct Mnemonic {
  const char* name;
  std::uint32_t opcode;
};

// Names are in lower case because Statement lowers the word before it searches here. The def and
// dcl statements are absent, since Statement deals with them before the lookup.
constexpr Mnemonic kMnemonics[] = {
    {"nop", kNop},   {"mov", kMov},   {"add", kAdd},   {"sub", kSub},   {"mad", kMad},
    {"mul", kMul},   {"rcp", kRcp},   {"rsq", kRsq},   {"dp3", kDp3},   {"dp4", kDp4},
    {"min", kMin},   {"max", kMax},   {"slt", kSlt},   {"sge", kSge},   {"exp", kExp},
    {"log", kLog},   {"lit", kLit},   {"dst", kDst},   {"frc", kFrc},   {"m4x4", kM4x4},
    {"m4x3", kM4x3}, {"m3x4", kM3x4}, {"m3x3", kM3x3}, {"m3x2", kM3x2}, {"expp", kExpp},
    {"logp", kLogp},
};

std::string Lower(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  return s.substr(begin, end - begin);
}

std::string RemoveSpaces(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

// Replaces every comment with spaces, keeping newlines so line numbers stay right.
bool StripComments(std::string& text, std::string& error) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // The loop stops at the newline without blanking it, so the next statement still starts on its
    // own line.
    if (c == ';' || (c == '/' && next == '/')) {
      while (i < text.size() && text[i] != '\n') text[i++] = ' ';
    } else if (c == '/' && next == '*') {
      std::size_t close = text.find("*/", i + 2);
      if (close == std::string::npos) {
        error = "unterminated /* comment";
        return false;
      }
      for (std::size_t k = i; k < close + 2; ++k)
        if (text[k] != '\n') text[k] = ' ';
      i = close + 2;
    } else {
      ++i;
    }
  }
  return true;
}

// A register number of at most three digits, all of them digits.
bool ParseNumber(const std::string& s, std::uint32_t& out) {
  // Three digits cap the value at 999, so the sum below cannot overflow; callers compare the
  // result with the register file's own limit.
  if (s.empty() || s.size() > 3) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return true;
}

// Component index of x y z w (or r g b a), -1 otherwise.
int ComponentIndex(char c) {
  switch (c) {
    case 'x':
    case 'r': return 0;
    case 'y':
    case 'g': return 1;
    case 'z':
    case 'b': return 2;
    case 'w':
    case 'a': return 3;
    default: return -1;
  }
}

// Expects a lower-case name without suffix. The four fixed names are tried first, then a prefix
// picks the register file and its limit: od1 becomes kRegAttrOut with number 1. On false, type and
// number may already have been changed.
bool ParseRegisterName(const std::string& name, std::uint32_t& type, std::uint32_t& number) {
  if (name == "opos") {
    type = kRegRastOut;
    number = kRastPosition;
    return true;
  }
  if (name == "ofog") {
    type = kRegRastOut;
    number = kRastFog;
    return true;
  }
  if (name == "opts") {
    type = kRegRastOut;
    number = kRastPointSize;
    return true;
  }
  if (name == "a0") {
    type = kRegAddress;
    number = 0;
    return true;
  }
  std::uint32_t limit = 0;
  std::string digits;
  if (name.size() >= 3 && name[0] == 'o' && name[1] == 'd') {
    type = kRegAttrOut;
    limit = kColorOutCount;
    digits = name.substr(2);
  } else if (name.size() >= 3 && name[0] == 'o' && name[1] == 't') {
    type = kRegTexCrdOut;
    limit = kTexCoordOutCount;
    digits = name.substr(2);
  } else if (name.size() >= 2 && name[0] == 'r') {
    type = kRegTemp;
    limit = kTempCount;
    digits = name.substr(1);
  } else if (name.size() >= 2 && name[0] == 'v') {
    type = kRegInput;
    limit = kInputCount;
    digits = name.substr(1);
  } else if (name.size() >= 2 && name[0] == 'c') {
    type = kRegConst;
    limit = kConstCount;
    digits = name.substr(1);
  } else {
    return false;
  }
  // The limit is a count, so the highest valid number is limit - 1.
  return ParseNumber(digits, number) && number < limit;
}

// The inside of c[...] without spaces: a0.x, a0.x+n, n+a0.x or n.
bool ParseConstantIndex(const std::string& inside, Vs11Operand& op) {
  static const std::string kA0 = "a0.x";
  std::string offset;
  if (inside == kA0) {
    op.relative = true;
  } else if (inside.size() > kA0.size() + 1 && inside.compare(0, kA0.size(), kA0) == 0 &&
             inside[kA0.size()] == '+') {
    op.relative = true;
    offset = inside.substr(kA0.size() + 1);
  } else if (inside.size() > kA0.size() + 1 &&
             inside.compare(inside.size() - kA0.size(), kA0.size(), kA0) == 0 &&
             inside[inside.size() - kA0.size() - 1] == '+') {
    op.relative = true;
    offset = inside.substr(0, inside.size() - kA0.size() - 1);
  } else {
    offset = inside;
  }
  op.number = 0;
  if (!offset.empty() && !ParseNumber(offset, op.number)) return false;
  // Only the fixed offset can be checked here; what a0.x adds is known when the shader runs.
  return op.number < kConstCount;
}

// Holds references to the caller's token list and error text, so both must outlive it. The line,
// slot and version state is never reset, so an object serves a single Run.
class Assembler {
 public:
  Assembler(std::vector<std::uint32_t>& tokens, std::string& error)
      : tokens_(tokens), error_(error) {}

  bool Run(const char* text, std::size_t length) {
    // Stops at the first NUL within length, so a length that counts the terminator works too. The
    // copy is needed because StripComments edits the text in place.
    std::string source(text, strnlen(text, length));
    if (!StripComments(source, error_)) return false;
    std::size_t start = 0;
    // With <= the last line is handled even without a final newline. An end position equal to the
    // size moves start past it, which ends the loop.
    while (start <= source.size()) {
      std::size_t end = source.find('\n', start);
      if (end == std::string::npos) end = source.size();
      ++line_;
      const std::string statement = Trim(source.substr(start, end - start));
      if (!statement.empty() && !Statement(statement)) return false;
      start = end + 1;
    }
    if (!sawVersion_) return Fail("no vs.1.1 version statement");
    tokens_.push_back(kEndToken);
    return true;
  }

 private:
  // Returns false in every case, so a caller can record the message and leave with a single
  // return.
  bool Fail(const std::string& what) {
    error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }

  // Handles one trimmed, non-empty line. The first word selects the path: version, dcl, def or an
  // instruction from the table. For an instruction, operands are parsed and checked before its
  // tokens are appended.
  bool Statement(const std::string& statement) {
    std::size_t split = 0;
    while (split < statement.size() && !std::isspace(static_cast<unsigned char>(statement[split])))
      ++split;
    const std::string word = Lower(statement.substr(0, split));
    const std::string rest = Trim(statement.substr(split));

    if (!sawVersion_) {
      if (word == "vs.1.1" || word == "vs_1_1" || word == "vs.1.0" || word == "vs_1_0") {
        if (!rest.empty()) return Fail("unexpected text after the version");
        sawVersion_ = true;
        // The last character tells the two versions apart: vs.1.1 and vs_1_1 end in 1, the 1.0
        // spellings in 0.
        tokens_.push_back(word.back() == '1' ? kVersionToken
                                             : (kVertexShaderVersionPrefix | 0x0100));
        return true;
      }
      return Fail("the program must begin with vs.1.1");
    }
    // Declarations are accepted and produce no tokens. The test looks at the first three letters
    // only, so dcl_position passes as well.
    if (word.compare(0, 3, "dcl") == 0) return true;

    std::vector<std::string> operands;
    if (!rest.empty()) {
      std::size_t from = 0;
      while (true) {
        const std::size_t comma = rest.find(',', from);
        const std::string piece =
            Trim(rest.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        // Catches doubled and trailing commas: "mov r0,,c1" yields an empty second piece.
        if (piece.empty()) return Fail("empty operand");
        operands.push_back(piece);
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
    }
    // Handled ahead of the opcode lookup because its last four operands are numbers, not
    // registers. It also adds nothing to the slot count.
    if (word == "def") return Def(operands);

    std::uint32_t opcode = 0;
    bool known = false;
    for (const Mnemonic& m : kMnemonics)
      if (word == m.name) {
        opcode = m.opcode;
        known = true;
      }
    if (!known) return Fail("unknown instruction '" + word + "'");
    // The count includes the destination, which is why the number of sources below is expected -
    // 1.
    const int expected = OperandCount(opcode);
    if (static_cast<int>(operands.size()) != expected)
      return Fail(word + " takes " + std::to_string(expected) + " operands");

    slots_ += Vs11SlotCount(opcode);
    if (slots_ > kVs11MaxSlots) return Fail("more than 128 instruction slots");
    // Must return here, as the code below reads operands[0] as a destination and nop has none.
    if (opcode == kNop) {
      tokens_.push_back(EncodeInstruction(opcode));
      return true;
    }

    Vs11Operand dest, src[3];
    if (!Dest(operands[0], opcode, dest)) return false;
    const int sources = expected - 1;
    // ~0u means that none has been seen yet; no register number comes near it.
    std::uint32_t constantSeen = ~0u, inputSeen = ~0u;
    bool relativeSeen = false;
    for (int i = 0; i < sources; ++i) {
      if (!Source(operands[1 + i], src[i])) return false;
      // vs.1.1 reads at most one distinct constant and one distinct input per instruction.
      if (src[i].type == kRegConst) {
        // Relative reads get their own key range, so c[a0.x+5] (0x10005) and c5 (5) count as
        // different constants. Reading c5 twice gives the same key and is allowed.
        const std::uint32_t key = src[i].relative ? 0x10000u + src[i].number : src[i].number;
        if ((constantSeen != ~0u && constantSeen != key) || (relativeSeen && !src[i].relative))
          return Fail("only one constant register may be read per instruction");
        constantSeen = key;
        relativeSeen = relativeSeen || src[i].relative;
      }
      if (src[i].type == kRegInput) {
        if (inputSeen != ~0u && inputSeen != src[i].number)
          return Fail("only one input register may be read per instruction");
        inputSeen = src[i].number;
      }
    }
    // A matrix instruction names only the first of the consecutive registers it reads: with four
    // rows starting at c4, the last is 4 + 4 - 1 = c7. A relative base is skipped because its
    // final register depends on a0.
    const unsigned rows = MacroRows(opcode);
    if (rows != 0 && !src[1].relative) {
      const std::uint32_t last = src[1].number + rows - 1;
      const std::uint32_t limit = src[1].type == kRegConst  ? kConstCount
                                  : src[1].type == kRegTemp ? kTempCount
                                                            : kInputCount;
      if (last >= limit) return Fail("the matrix runs past the last register");
    }
    // The token order is fixed: instruction, destination, then sources in the order written.
    tokens_.push_back(EncodeInstruction(opcode));
    tokens_.push_back(EncodeDest(dest.type, dest.number, dest.mask));
    for (int i = 0; i < sources; ++i)
      tokens_.push_back(
          EncodeSource(src[i].type, src[i].number, src[i].swizzle, src[i].negate, src[i].relative));
    return true;
  }

  // Emits six tokens: the instruction, the destination and the bits of four floats. The register
  // is parsed as a destination, so a minus sign is refused, and the check below also turns away
  // relative indices and partial masks.
  bool Def(const std::vector<std::string>& operands) {
    if (operands.size() != 5) return Fail("def takes a constant register and four values");
    Vs11Operand dest;
    if (!Register(operands[0], true, dest)) return false;
    if (dest.type != kRegConst || dest.relative || dest.mask != kMaskAll)
      return Fail("def needs a constant register");
    tokens_.push_back(EncodeInstruction(kDef));
    tokens_.push_back(EncodeDest(kRegConst, dest.number, kMaskAll));
    for (int i = 1; i <= 4; ++i) {
      std::string value = operands[i];
      // strtof stops at a C-style suffix, so "1.5f" is cut to "1.5" first. The size test keeps a
      // lone "f" from becoming an empty string.
      if (value.size() > 1 && (value.back() == 'f' || value.back() == 'F')) value.pop_back();
      // strtof sets errno on a range error but does not clear it on success, so an old ERANGE
      // would reject a good number.
      errno = 0;
      char* end = nullptr;
      const float f = std::strtof(value.c_str(), &end);
      // The end pointer has to reach the end of the text, which refuses trailing characters as in
      // "1.0x".
      if (value.empty() || end != value.c_str() + value.size() || errno == ERANGE)
        return Fail("'" + operands[i] + "' is not a number");
      tokens_.push_back(FloatBits(f));
    }
    return true;
  }

  bool Dest(const std::string& text, std::uint32_t opcode, Vs11Operand& op) {
    if (!Register(text, true, op)) return false;
    switch (op.type) {
      case kRegTemp:
      case kRegRastOut:
      case kRegAttrOut:
      case kRegTexCrdOut: return true;
      // The address register takes only a mov, and only with exactly the x component in the mask.
      case kRegAddress:
        if (opcode != kMov || op.mask != kMaskX) return Fail("a0 is written only by mov a0.x");
        return true;
      default: return Fail("'" + text + "' cannot be written");
    }
  }

  // Output registers and a0 are refused as sources; a0 can be read only inside c[...], which
  // Register parses as part of the constant.
  bool Source(const std::string& text, Vs11Operand& op) {
    if (!Register(text, false, op)) return false;
    if (op.type == kRegTemp || op.type == kRegInput || op.type == kRegConst) return true;
    return Fail("'" + text + "' cannot be read");
  }

  // Parses one operand into op: optional minus, register, then a suffix that is a write mask for a
  // destination and a swizzle for a source. It works on a lower-case copy and keeps the original
  // spelling for error messages.
  bool Register(const std::string& original, bool isDest, Vs11Operand& op) {
    op = Vs11Operand{};
    std::string text = Lower(original);
    if (!text.empty() && text[0] == '-') {
      if (isDest) return Fail("a destination cannot be negated");
      op.negate = true;
      // Trimming again allows a space after the minus, as in "- r0".
      text = Trim(text.substr(1));
    }
    std::string suffix;
    bool hasSuffix = false;
    // Bracketed constants need their own path because the index may hold a dot: in c[a0.x+3].y the
    // first dot belongs to a0.x and does not start the suffix.
    if (text.size() >= 2 && text[0] == 'c' && text[1] == '[') {
      const std::size_t close = text.find(']');
      if (close == std::string::npos) return Fail("missing ] in '" + original + "'");
      op.type = kRegConst;
      if (!ParseConstantIndex(RemoveSpaces(text.substr(2, close - 2)), op))
        return Fail("bad constant index in '" + original + "'");
      const std::string after = text.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != '.') return Fail("unexpected text after ] in '" + original + "'");
        hasSuffix = true;
        suffix = after.substr(1);
      }
    } else {
      const std::size_t dot = text.find('.');
      const std::string name = text.substr(0, dot);
      if (!ParseRegisterName(name, op.type, op.number))
        return Fail("unknown register '" + original + "'");
      if (dot != std::string::npos) {
        hasSuffix = true;
        suffix = text.substr(dot + 1);
      }
    }
    if (hasSuffix && (suffix.empty() || suffix.size() > 4))
      return Fail("bad component list in '" + original + "'");
    if (isDest) {
      if (!hasSuffix) return true;
      unsigned mask = 0;
      int previous = -1;
      for (char c : suffix) {
        const int index = ComponentIndex(c);
        // Requires strictly rising components: xz gives 1 | 4 = 5, while zx and xx are refused. An
        // unknown letter gives -1, which is never above previous, so the shift below cannot get a
        // negative count.
        if (index <= previous) return Fail("bad write mask in '" + original + "'");
        previous = index;
        mask |= 1u << index;
      }
      op.mask = mask;
      return true;
    }
    if (hasSuffix) {
      int components[4];
      for (std::size_t i = 0; i < 4; ++i) {
        // A short swizzle repeats its last component: .x reads as xxxx and .xy as xyyy.
        const char c = suffix[i < suffix.size() ? i : suffix.size() - 1];
        components[i] = ComponentIndex(c);
        if (components[i] < 0) return Fail("bad swizzle in '" + original + "'");
      }
      op.swizzle = MakeSwizzle(components[0], components[1], components[2], components[3]);
    }
    return true;
  }

  std::vector<std::uint32_t>& tokens_;
  std::string& error_;
  // Raised before each line is handled, so messages count from 1.
  int line_ = 0;
  // Running total for the whole program, compared with kVs11MaxSlots after each addition.
  int slots_ = 0;
  bool sawVersion_ = false;
};

// On success the caller owns the new buffer and must release it. On failure *out is not touched,
// so the null set by D3DXAssembleShader remains.
HRESULT CopyToBuffer(const void* bytes, std::size_t size, ID3DXBuffer** out) {
  ID3DXBuffer* buffer = nullptr;
  const HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), &buffer);
  if (FAILED(hr)) return hr;
  if (size != 0) std::memcpy(buffer->GetBufferPointer(), bytes, size);
  *out = buffer;
  return S_OK;
}

}  // namespace

HRESULT Vs11Assemble(const char* text, std::size_t length, std::vector<std::uint32_t>& tokens,
                     std::string& error) {
  tokens.clear();
  error.clear();
  if (text == nullptr) {
    error = "no source";
    return D3DXERR_INVALIDDATA;
  }
  bool ok = false;
  // Running out of memory while assembling becomes a result code here, so that exception does not
  // reach callers that expect an HRESULT.
  try {
    Assembler assembler(tokens, error);
    ok = assembler.Run(text, length);
  } catch (const std::bad_alloc&) {
    tokens.clear();
    error = "out of memory";
    return E_OUTOFMEMORY;
  }
  if (!ok) {
    // Drops the tokens of the statements before the failing one; the error text stays for the
    // caller.
    tokens.clear();
    return D3DXERR_INVALIDDATA;
  }
  return S_OK;
}

HRESULT D3DXAssembleShader(const void* source, UINT sourceLength, DWORD flags,
                           ID3DXBuffer** constants, ID3DXBuffer** compiledShader,
                           ID3DXBuffer** errors) {
  // The outputs are cleared before the arguments are checked, so even an E_INVALIDARG return
  // leaves no stale pointers behind.
  if (constants) *constants = nullptr;
  if (compiledShader) *compiledShader = nullptr;
  if (errors) *errors = nullptr;
  if (source == nullptr || compiledShader == nullptr) return E_INVALIDARG;

  std::vector<std::uint32_t> tokens;
  std::string error;
  const HRESULT hr = Vs11Assemble(static_cast<const char*>(source), sourceLength, tokens, error);
  if (FAILED(hr)) {
    // The extra byte copies the terminator, so the buffer reads as a C string. The copy's own
    // result is ignored: the caller gets the assembler's error code even if no message buffer
    // could be made.
    if (errors) CopyToBuffer(error.c_str(), error.size() + 1, errors);
    return hr;
  }
  // The buffer size is in bytes, four for each token.
  return CopyToBuffer(tokens.data(), tokens.size() * sizeof(std::uint32_t), compiledShader);
}
