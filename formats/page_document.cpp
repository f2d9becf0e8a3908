#include "formats/page_document.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "formats/number_text.h"
#include "formats/read_outcome.h"
#include "formats/page_region_outline.h"
#include "formats/page_types.h"
#include "model/coordinate_range.h"
#include "model/utf8_text.h"

namespace veld {

namespace {

bool IsNameChar(char c) {
  return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '>' && c != '/' && c != '\0';
}

// The part of `bytes` from `at` past the end marker `end`; npos when the
// marker does not come.
std::size_t Past(std::string_view bytes, std::size_t at, std::string_view end) {
  const std::size_t found = bytes.find(end, at);
  return found == std::string_view::npos ? found : found + end.size();
}

// Past a document type declaration at `at`, whose internal subset may hold
// '>' inside brackets.
std::size_t PastDocumentType(std::string_view bytes, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i < bytes.size(); ++i) {
    if (bytes[i] == '[') ++depth;
    if (bytes[i] == ']') --depth;
    if (bytes[i] == '>' && depth <= 0) return i + 1;
  }
  return std::string_view::npos;
}

// XML's white space, which separates the pairs of a points attribute.
bool IsXmlWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::size_t RootElementOffset(std::string_view bytes) {
  std::size_t at = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (at < bytes.size()) {
    at = bytes.find('<', at);
    if (at == std::string_view::npos || at + 1 >= bytes.size()) return std::string_view::npos;
    const std::string_view rest = bytes.substr(at);
    if (rest.substr(0, 4) == "<!--") {
      at = Past(bytes, at + 4, "-->");
    } else if (rest.substr(0, 2) == "<?") {
      at = Past(bytes, at + 2, "?>");
    } else if (rest.substr(0, 2) == "<!") {
      at = PastDocumentType(bytes, at + 2);
    } else {
      return at;
    }
  }
  return std::string_view::npos;
}

bool IsPageXml(std::string_view bytes) {
  const std::size_t at = RootElementOffset(bytes);
  if (at == std::string_view::npos) return false;
  std::size_t end = at + 1;
  while (end < bytes.size() && IsNameChar(bytes[end])) ++end;
  std::string_view name = bytes.substr(at + 1, end - at - 1);
  const std::size_t colon = name.rfind(':');
  if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
  return name == "PcGts";
}

std::string_view LocalName(const pugi::xml_node& node) {
  return LocalName(std::string_view(node.name()));
}

std::string PagePrefix(const pugi::xml_document& document) {
  const std::string_view name = document.document_element().name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon));
}

pugi::xml_node ChildByLocalName(const pugi::xml_node& parent, std::string_view name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && LocalName(child) == name) return child;
  }
  return pugi::xml_node();
}

namespace {

// Nothing expanded or normalised: each node's text is the file's, where the
// file has it. Value expands what is read.
constexpr unsigned kParseOptions = pugi::parse_pi | pugi::parse_comments |
                                   pugi::parse_declaration | pugi::parse_doctype |
                                   pugi::parse_cdata | pugi::parse_ws_pcdata;

// A reader of values looks at elements, attributes and the document type
// alone: comments, CDATA sections and blank text make no nodes, and the
// text of an element that has it first goes into the element itself. The
// same documents parse, and fail, as with kParseOptions: pugixml steps over
// a comment or a CDATA section without a node in the same way, after the
// same checks, and blank text is checked by nothing. The declaration and
// processing instructions stay, whose checks depend on their options.
constexpr unsigned kValueParseOptions = pugi::parse_pi | pugi::parse_declaration |
                                        pugi::parse_doctype | pugi::parse_embed_pcdata;

}  // namespace

Status PageDocument::Parse(const std::string& bytes) {
  pugi::xml_parse_result parsed =
      xml_.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
  latin1_ = parsed.encoding == pugi::encoding_latin1;
  if (latin1_) {
    // Parsed again from a UTF-8 text of this document's own, so that the
    // nodes stand where that text has them.
    text_.clear();
    text_.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        text_ += c;
      } else {
        text_ += static_cast<char>(0xC0 | (byte >> 6));
        text_ += static_cast<char>(0x80 | (byte & 0x3F));
      }
    }
    parsed = xml_.load_buffer(text_.data(), text_.size(), kParseOptions, pugi::encoding_utf8);
  } else if (parsed.encoding == pugi::encoding_utf8) {
    text_ = bytes;
  } else {
    return Status::Error(
        "the file is in UTF-16 or UTF-32, not in an encoding of page-content files");
  }
  return Checked(parsed);
}

// The buffer a thread parses values in, kept from one parse to the next.
struct ParseBuffer {
  std::string text;
  bool held = false;  // by a document whose nodes stand in it
};

namespace {

thread_local ParseBuffer threadParseBuffer;

}  // namespace

PageDocument::~PageDocument() {
  if (buffer_ == nullptr) return;
  xml_.reset();  // no node is left in the buffer
  if (buffer_->text.capacity() > kKeptParseBuffer) std::string().swap(buffer_->text);
  buffer_->held = false;
}

Status PageDocument::ParseForValues(const std::string& bytes) {
  pugi::xml_parse_result parsed;
  if (buffer_ == nullptr && !threadParseBuffer.held) {
    buffer_ = &threadParseBuffer;
    buffer_->held = true;
    std::string& text = buffer_->text;
    // The outline only ever shortens the file.
    if (text.size() < bytes.size()) text.resize(bytes.size());
    const std::size_t outline = OutlinePageRegions(bytes, text.data());
    if (outline != std::string::npos) {
      parsed = xml_.load_buffer_inplace(text.data(), outline, kValueParseOptions,
                                        pugi::encoding_auto);
      if (parsed && parsed.encoding == pugi::encoding_utf8) {
        latin1_ = false;
        text_.clear();
        return Checked(parsed);
      }
    }
    text.assign(bytes);
    parsed = xml_.load_buffer_inplace(buffer_->text.data(), buffer_->text.size(),
                                      kValueParseOptions, pugi::encoding_auto);
  } else {
    parsed = xml_.load_buffer(bytes.data(), bytes.size(), kValueParseOptions, pugi::encoding_auto);
  }
  // Anything but a well-formed UTF-8 file the whole way, so that Latin-1 is
  // read and every refusal is said as Parse says it.
  if (!parsed || parsed.encoding != pugi::encoding_utf8) return Parse(bytes);
  latin1_ = false;
  text_.clear();
  return Checked(parsed);
}

Status PageDocument::Checked(const pugi::xml_parse_result& parsed) {
  if (!parsed) {
    // The line of the fault, counted in the bytes as given.
    std::size_t line = 1;
    const std::size_t offset = std::min<std::size_t>(parsed.offset, text_.size());
    for (std::size_t i = 0; i < offset; ++i) line += text_[i] == '\n';
    return Status::Error("the file is not well-formed XML (" + std::string(parsed.description()) +
                         " on line " + std::to_string(line) + ")");
  }
  entities_.clear();
  for (pugi::xml_node node = xml_.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_doctype) entities_ = DeclaredEntities(node.value());
  }
  const pugi::xml_node root = xml_.document_element();
  if (LocalName(root) != "PcGts") {
    return Status::Error("the file is not a page-content document: its root is not \"PcGts\"");
  }
  if (!ChildByLocalName(root, "Page")) {
    return Status::Error("the page-content document holds no \"Page\" element");
  }
  return Status::Ok();
}

pugi::xml_node PageDocument::page() const { return ChildByLocalName(root(), "Page"); }

std::string PageDocument::InFileEncoding(std::string utf8) const {
  if (!latin1_) return utf8;
  std::string bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = Utf8SequenceLength(std::string_view(utf8).substr(i));
    if (length <= 1) {
      // ASCII, or a byte that is no UTF-8: as it is.
      bytes += utf8[i++];
      continue;
    }
    char32_t code = static_cast<unsigned char>(utf8[i]) & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    if (code <= 0xFF) {
      bytes += static_cast<char>(code);
    } else {
      bytes += "&#" + std::to_string(static_cast<unsigned long>(code)) + ";";
    }
    i += length;
  }
  return bytes;
}

std::string PageDocument::Value(const pugi::xml_attribute& attribute) const {
  if (!attribute) return "";
  return ExpandedAttributeValue(attribute.value(), entities_);
}

std::string_view PageDocument::ValueView(const pugi::xml_attribute& attribute,
                                         std::string* expanded) const {
  if (!attribute) return std::string_view();
  const char* raw = attribute.value();
  const std::size_t plain = std::strcspn(raw, "&\t\n\r");
  if (raw[plain] == '\0') return std::string_view(raw, plain);
  *expanded = Value(attribute);
  return *expanded;
}

std::vector<pugi::xml_node> PageRegionElements(const pugi::xml_node& page) {
  std::vector<pugi::xml_node> regions;
  // Room for the regions of most pages at once, not grown region by region.
  regions.reserve(64);
  // The regions whose children are being walked, innermost last: each node
  // is asked for its kind, its name and its next sibling once.
  std::vector<pugi::xml_node> open;
  pugi::xml_node node = page.first_child();
  for (;;) {
    if (!node) {
      if (open.empty()) break;
      node = open.back().next_sibling();
      open.pop_back();
      continue;
    }
    if (node.type() == pugi::node_element && IsPageRegionElement(LocalName(node))) {
      regions.push_back(node);
      // Down into regions only: text lines, words and glyphs hold none.
      if (const pugi::xml_node child = node.first_child()) {
        open.push_back(node);
        node = child;
        continue;
      }
    }
    node = node.next_sibling();
  }
  return regions;
}

namespace {

// How many of the 8 bytes of `chunk` (the first in its lowest byte) are
// decimal digits before the first that is not. A borrow or carry from a byte
// reaches only the bytes after it, so the bytes up to the first non-digit
// are told right.
int LeadingDigits(std::uint64_t chunk) {
  const std::uint64_t value = chunk - 0x3030303030303030ULL;  // each byte less '0'
  // The high bit of each byte over 9 (or below '0', which wraps round).
  const std::uint64_t over =
      (value | (value + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
  return over == 0 ? 8 : __builtin_ctzll(over) / 8;
}

// The number of the `count` (1 to 8) decimal digits at the low end of
// `chunk`, the first the most significant: three multiplications, each
// joining neighbouring groups of digits, in place of one step per digit.
std::uint32_t DigitsValue(std::uint64_t chunk, int count) {
  std::uint64_t digits = chunk << (8 * (8 - count));  // zeros before them
  digits = ((digits & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
  digits = ((digits & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  return static_cast<std::uint32_t>(((digits & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32);
}

// One number of a plain points list at `p`, in a text that ends (with its
// zero) at `end`: an optional sign, digits and an optional fraction, at most
// kMaxCoordinate; gives the place past it. Null for anything else, which the
// full rule (ParseCoordinate) then reads or refuses with its reason. Up to 7
// digits where 8 bytes are left are read at once (no such number reaches
// kMaxCoordinate); any other one digit by digit.
// Inlined, so that the place in the text stays in a register from one
// number to the next.
inline __attribute__((always_inline)) const char* PlainCoordinate(const char* p,
                                                                 const char* end, int* value) {
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return nullptr;
  long long magnitude = 0;
  int count = 8;
  std::uint64_t chunk = 0;
  if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && end - p >= 8) {
    std::memcpy(&chunk, p, sizeof chunk);
    count = LeadingDigits(chunk);
  }
  if (count < 8) {
    magnitude = DigitsValue(chunk, count);
    p += count;
  } else {
    for (; *p >= '0' && *p <= '9'; ++p) {
      magnitude = magnitude * 10 + (*p - '0');
      if (magnitude > kMaxCoordinate) return nullptr;
    }
  }
  if (*p == '.') {
    for (++p; *p >= '0' && *p <= '9';) ++p;
  }
  *value = static_cast<int>(negative ? -magnitude : magnitude);
  return p;
}

// The most points of a region that the plain reading keeps room for between
// regions (a list longer than that is let go after it is read).
constexpr std::size_t kKeptPlainPoints = std::size_t{1} << 16;

#if defined(__SSE2__)
// For each byte of a mask of number starts, where its starts stand, as
// four places (the first first; any past the last are of no use), and how
// many there are. A start follows a byte that is no digit, so no two stand
// side by side and a byte holds four at most.
struct alignas(16) StartsOfByte {
  std::uint32_t places[4];
};

constexpr std::array<StartsOfByte, 256> MakeStartsOfByte() {
  std::array<StartsOfByte, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned count = 0;
    for (unsigned bit = 0; bit < 8 && count < 4; ++bit) {
      if ((mask >> bit & 1) != 0) table[mask].places[count++] = bit;
    }
  }
  return table;
}

constexpr std::array<unsigned char, 256> MakeStartCounts() {
  std::array<unsigned char, 256> counts{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    for (unsigned bit = 0; bit < 8; ++bit) counts[mask] += (mask >> bit) & 1;
  }
  return counts;
}

constexpr std::array<StartsOfByte, 256> kStartsOfByte = MakeStartsOfByte();
constexpr std::array<unsigned char, 256> kStartCounts = MakeStartCounts();

// The four places of the starts of `mask`, each `at` on, into out[0..3].
inline void StoreStarts(std::uint32_t* out, unsigned mask, __m128i at) {
  const __m128i places =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kStartsOfByte[mask].places));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi32(places, at));
}

// Where a pair's bytes go, from its x on, for x's and y's lengths (1 to 4
// digits, less one, x's times four and y's): x's digits at the end of four
// bytes and y's at the end of the next four, zeros before them, in the low
// half or the high half of 16 bytes.
struct alignas(16) PairShuffle {
  signed char bytes[16];
};

constexpr std::array<PairShuffle, 16> MakePairShuffles(int half) {
  std::array<PairShuffle, 16> shuffles{};
  for (int xLast = 0; xLast < 4; ++xLast) {
    for (int yLast = 0; yLast < 4; ++yLast) {
      PairShuffle& shuffle = shuffles[xLast * 4 + yLast];
      for (int k = 0; k < 16; ++k) shuffle.bytes[k] = -128;  // a zero
      const int y = xLast + 2;  // where y starts, past x and its comma
      for (int k = 3 - xLast; k < 4; ++k) shuffle.bytes[half * 8 + k] = k - (3 - xLast);
      for (int k = 3 - yLast; k < 4; ++k) shuffle.bytes[half * 8 + 4 + k] = y + k - (3 - yLast);
    }
  }
  return shuffles;
}

constexpr std::array<PairShuffle, 16> kLowPairShuffles = MakePairShuffles(0);
constexpr std::array<PairShuffle, 16> kHighPairShuffles = MakePairShuffles(1);

// The digits of the pair whose x and y start at `starts`[0] and [1] in
// `padded` (the next x at [2]), put in place by its shuffle of `shuffles`.
// Digits less one: x's reach the byte before y, y's the one before the next
// x. Makes *plain false unless both are below four and a comma stands
// before y (the digits are then of no use).
__attribute__((target("ssse3"))) inline __m128i PairDigits(
    const char* padded, const std::uint32_t* starts, const std::array<PairShuffle, 16>& shuffles,
    bool* plain) {
  const std::uint32_t x = starts[0];
  const std::uint32_t y = starts[1];
  const std::uint32_t xLast = y - 2 - x;
  const std::uint32_t yLast = starts[2] - 2 - y;
  *plain &= (padded[y - 1] == ',') & ((xLast | yLast) < 4);
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + x));
  const __m128i order = _mm_load_si128(
      reinterpret_cast<const __m128i*>(shuffles[(xLast & 3) * 4 + (yLast & 3)].bytes));
  return _mm_shuffle_epi8(bytes, order);
}

// The numbers of PairDigits' four-digit groups: ten times each digit added
// to the next, then a hundred times the tens added to the ones; x, y, x, y
// as points hold them.
__attribute__((target("ssse3"))) inline __m128i PairValues(__m128i digits) {
  digits = _mm_and_si128(digits, _mm_set1_epi8(0x0F));
  const __m128i tens = _mm_maddubs_epi16(digits, _mm_set1_epi16(0x010A));
  return _mm_madd_epi16(tens, _mm_set1_epi32(0x00010064));
}

// The points of a list of `length` bytes at `text` made of pairs "x,y" of
// numbers of 1 to 4 digits (no sign, no fraction) between blanks, as nearly
// every list of a file is, into `out` (room for length / 4 + 1
// points); the end of what was written, or null for any other list, which
// PlainCoordinate then reads. Where every number starts is found for 16
// bytes at a time, and then each pair is read apart from the others, two
// pairs at once, so that no pair's reading waits for the one before. Needs
// byte shuffles (SSSE3), which the caller asks the processor for.
__attribute__((target("ssse3"))) cv::Point* DigitPairs(const char* text, std::size_t length, cv::Point* out) {
  static_assert(sizeof(cv::Point) == 8 && offsetof(cv::Point, y) == 4, "a point is x, then y");
  // The list, copied with room after it for the reads of 16 bytes, and
  // where its numbers start; kept by the thread.
  struct Room {
    std::unique_ptr<char[]> text;
    std::unique_ptr<std::uint32_t[]> starts;
    std::size_t blocks = 0;
  };
  thread_local Room room;
  // Blanks before and after a list stand outside it as any white space
  // does.
  while (length > 0 && text[length - 1] == ' ') --length;
  while (length > 0 && text[0] == ' ') {
    ++text;
    --length;
  }
  if (length == 0) return out;
  const std::size_t blocks = length / 16 + 1;  // the last with blanks after the list
  if (room.blocks < blocks) {
    room.text.reset(new char[blocks * 16 + 16]);
    room.starts.reset(new std::uint32_t[blocks * 8 + 8]);
    room.blocks = blocks;
  }
  char* const padded = room.text.get();
  std::memcpy(padded, text, length);
  std::memset(padded + length, ' ', blocks * 16 + 16 - length);
  std::uint32_t* const starts = room.starts.get();

  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i one = _mm_set1_epi8(1);
  // Counted in the two halves of each.
  __m128i commas = _mm_setzero_si128();
  __m128i digitCount = _mm_setzero_si128();
  // A byte of each place that is all ones while every block held at that
  // place a digit, a comma or a blank (a list with other white space goes
  // the other way).
  __m128i known = _mm_set1_epi8(-1);
  // The digits of block `b`, a bit a byte.
  const auto digitsOf = [&](std::size_t b) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + b * 16));
    const __m128i less = _mm_sub_epi8(bytes, zero);
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(less, nine), less);
    const __m128i comma = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','));
    const __m128i blank = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
    known = _mm_and_si128(known, _mm_or_si128(_mm_or_si128(digit, comma), blank));
    commas = _mm_add_epi64(commas, _mm_sad_epu8(_mm_and_si128(comma, one), _mm_setzero_si128()));
    digitCount =
        _mm_add_epi64(digitCount, _mm_sad_epu8(_mm_and_si128(digit, one), _mm_setzero_si128()));
    return static_cast<unsigned>(_mm_movemask_epi8(digit));
  };
  std::size_t numbers = 0;
  unsigned before = 0;  // whether the byte before the block is a digit
  __m128i at = _mm_setzero_si128();  // the block's first place, four times
  const __m128i half = _mm_set1_epi32(8);
  for (std::size_t b = 0; b < blocks; ++b) {
    const unsigned digits = digitsOf(b);
    const unsigned first = digits & ~((digits << 1) | before) & 0xFFFF;
    // Each half's starts written as four whether it has them or not, and
    // counted: a loop over the starts one by one would turn at a place no
    // branch predictor guesses.
    StoreStarts(starts + numbers, first & 0xFF, at);
    numbers += kStartCounts[first & 0xFF];
    at = _mm_add_epi32(at, half);
    StoreStarts(starts + numbers, first >> 8, at);
    numbers += kStartCounts[first >> 8];
    at = _mm_add_epi32(at, half);
    before = digits >> 15;
  }
  const auto total = [](__m128i halves) {
    return static_cast<std::size_t>(_mm_cvtsi128_si64(halves)) +
           static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
  };
  // A digit first, and between the numbers one byte alone, a comma or a
  // blank, and none after the last: with only those bytes, what is no digit
  // is one fewer than the numbers just then. Each x is followed by its comma
  // (below), and with as many commas as pairs, each y by a blank and the
  // next x or the end.
  if (_mm_movemask_epi8(known) != 0xFFFF || padded[0] < '0' || padded[0] > '9' ||
      numbers % 2 != 0 || length - total(digitCount) != numbers - 1 ||
      total(commas) != numbers / 2) {
    return nullptr;
  }
  // Where a number would start past the list, after one blank: the end of
  // the last y, as the next x's start is the end of each other.
  starts[numbers] = static_cast<std::uint32_t>(length + 1);
  bool plain = true;
  std::size_t i = 0;
  for (; i + 4 <= numbers; i += 4) {
    const __m128i digits =
        _mm_or_si128(PairDigits(padded, starts + i, kLowPairShuffles, &plain),
                     PairDigits(padded, starts + i + 2, kHighPairShuffles, &plain));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i / 2), PairValues(digits));
  }
  if (i < numbers) {
    const __m128i digits = PairDigits(padded, starts + i, kLowPairShuffles, &plain);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i / 2), PairValues(digits));
  }
  if (!plain) return nullptr;
  // A long list's room is let go, as the points' room is.
  if (room.blocks * 4 > kKeptPlainPoints) room = Room();
  return out + numbers / 2;
}
#endif

// The points of a "points" text as it stands in the file, when it is plain:
// pairs "x,y" of PlainCoordinate numbers between XML white space, and no
// reference to expand. Gives the points that the full reading gives for such
// a text; false for any other text, which goes to the full reading, and
// *points is then unchanged.
bool ReadPlainPoints(const char* text, std::vector<cv::Point>* points) {
  const std::size_t length = std::strlen(text);
  const char* p = text;
  const char* end = text + length;
  // Room for every pair the text can hold (each takes 3 bytes and a blank
  // between it and the next), kept by the thread from one list to the next,
  // so that the region's own list is allocated once, at its size.
  struct Room {
    std::unique_ptr<cv::Point[]> points;
    std::size_t size = 0;
  };
  thread_local Room room;
  const std::size_t most = length / 4 + 1;
  if (room.size < most) {
    room.points.reset(new cv::Point[most]);
    room.size = most;
  }
  cv::Point* const first = room.points.get();
  cv::Point* out = first;
  const auto done = [&] {
    // Copied whole: a point is two ints, which assign would copy one by one.
    static_assert(std::is_trivially_copyable_v<cv::Point>, "a point is copied as bytes");
    points->resize(static_cast<std::size_t>(out - first));
    if (out != first) std::memcpy(points->data(), first, (out - first) * sizeof(cv::Point));
    if (room.size > kKeptPlainPoints) room = Room();
  };
#if defined(__SSE2__)
  // Every x86-64 processor of the last fifteen years has the shuffles.
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && shuffles) {
    if (cv::Point* const read = DigitPairs(text, length, first)) {
      out = read;
      done();
      return true;
    }
  }
#endif
  for (;;) {
    while (IsXmlWhiteSpace(*p)) ++p;
    if (*p == '\0') {
      done();
      return true;
    }
    p = PlainCoordinate(p, end, &out->x);
    if (p == nullptr || *p != ',') return false;
    p = PlainCoordinate(p + 1, end, &out->y);
    if (p == nullptr) return false;
    if (*p != '\0' && !IsXmlWhiteSpace(*p)) return false;
    ++out;
  }
}

}  // namespace

Status ReadPagePoints(const PageDocument& document, const pugi::xml_node& region,
                      std::vector<cv::Point>* points) {
  return ReadCoordsPoints(document, ChildByLocalName(region, "Coords"), points);
}

Status ReadCoordsPoints(const PageDocument& document, const pugi::xml_node& coords,
                        std::vector<cv::Point>* points) {
  {
    // Nearly every file's lists are plain: read straight from the parsed
    // text, with no copy of it and no text per number.
    const pugi::xml_attribute attribute = coords.attribute("points");
    if (attribute && ReadPlainPoints(attribute.value(), points)) return Status::Ok();
  }
  std::vector<cv::Point> read;
  const auto number = [&read](const std::string& token, int* value) {
    const Status status = ParseCoordinate(token, value);
    if (status.ok()) return status;
    return Status::Error("point " + std::to_string(read.size() + 1) +
                         " of its \"Coords\": " + status.reason());
  };
  const pugi::xml_attribute attribute = coords.attribute("points");
  if (attribute) {
    const std::string value = document.Value(attribute);
    const std::string_view text = value;
    std::size_t at = 0;
    while (at < text.size()) {
      while (at < text.size() && IsXmlWhiteSpace(text[at])) ++at;
      if (at >= text.size()) break;
      std::size_t end = at;
      while (end < text.size() && !IsXmlWhiteSpace(text[end])) ++end;
      const std::string_view pair = text.substr(at, end - at);
      const std::size_t comma = pair.find(',');
      cv::Point point;
      Status status = number(std::string(pair.substr(0, comma)), &point.x);
      if (status.ok()) {
        status = comma == std::string_view::npos
                     ? Status::Error("point " + std::to_string(read.size() + 1) +
                                     " of its \"Coords\" has no y")
                     : number(std::string(pair.substr(comma + 1)), &point.y);
      }
      if (!status.ok()) return status;
      read.push_back(point);
      at = end;
    }
  } else {
    for (pugi::xml_node child = coords.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element || LocalName(child) != "Point") continue;
      cv::Point point;
      Status status = number(document.Value(child, "x"), &point.x);
      if (status.ok()) status = number(document.Value(child, "y"), &point.y);
      if (!status.ok()) return status;
      read.push_back(point);
    }
  }
  *points = std::move(read);
  return Status::Ok();
}

std::string FormatPagePoints(const std::vector<cv::Point>& points) {
  std::string text;
  for (const cv::Point& point : points) {
    if (!text.empty()) text += ' ';
    text += std::to_string(point.x) + "," + std::to_string(point.y);
  }
  return text;
}

bool IsGroupOrList(std::string_view local) {
  return local == "OrderedGroup" || local == "UnorderedGroup" || local == "OrderedGroupIndexed" ||
         local == "UnorderedGroupIndexed" || local == "ReadingOrder" || local == "Layer" ||
         local == "Layers" || local == "Relations";
}

bool IsGroupMember(std::string_view local) {
  return local == "RegionRef" || local == "RegionRefIndexed" || local == "Relation" ||
         IsGroupOrList(local);
}

}  // namespace veld
