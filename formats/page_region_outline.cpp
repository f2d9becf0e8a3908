#include "formats/page_region_outline.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/page_types.h"

namespace veld {

namespace {

// The parser's kinds of byte: XML white space; what may start a name
// (letters, '_', ':' and every byte of a character beyond ASCII); what may
// go on with one (those, digits, '-' and '.').
enum : unsigned char { kSpace = 1, kNameStart = 2, kNamePart = 4 };

constexpr std::array<unsigned char, 256> MakeKinds() {
  std::array<unsigned char, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') kinds[c] = kSpace;
    if (letter || c == '_' || c == ':' || c >= 0x80) kinds[c] = kNameStart | kNamePart;
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') kinds[c] = kNamePart;
  }
  return kinds;
}

constexpr std::array<unsigned char, 256> kKinds = MakeKinds();

bool Is(char c, unsigned char kind) { return (kKinds[static_cast<unsigned char>(c)] & kind) != 0; }

// What of an element goes into the outline, by what its parent is.
enum class Keep {
  kRoot,    // the root: its "Page" children
  kPage,    // a page: all of it but its regions' text lines
  kRegion,  // a region: its start and end tags, regions and "Coords"
  kAll,     // all of it
  kNothing  // checked, and left out
};

Keep KeepOfChild(Keep parent, std::string_view name) {
  if (parent == Keep::kAll || parent == Keep::kNothing) return parent;
  const std::string_view local = LocalName(name);
  switch (parent) {
    case Keep::kRoot:
      return local == "Page" ? Keep::kPage : Keep::kNothing;
    case Keep::kPage:
      return IsPageRegionElement(local) ? Keep::kRegion : Keep::kAll;
    default:
      if (IsPageRegionElement(local)) return Keep::kRegion;
      return local == "Coords" ? Keep::kAll : Keep::kNothing;
  }
}

struct OpenElement {
  const char* name;
  std::size_t length;
  Keep keep;
};

// The checks of one document, as the parser makes them, on the bytes from
// `begin` to `end`, which hold no NUL byte and are followed by one: no name,
// white space or mark is a NUL, so that each loop over bytes stops at the
// end by itself. Each step is false for anything the parser would refuse or
// that is left to it.
class OutlineScan {
 public:
  // `open` is room for the elements open at once, kept by the caller.
  OutlineScan(const char* begin, const char* end, char* out, std::vector<OpenElement>* open)
      : p_(begin), end_(end), out_(out), open_(*open) {}

  std::size_t Run(const char* outBegin) {
    if (!Prolog() || !Element()) return std::string_view::npos;
    if (!Content()) return std::string_view::npos;
    if (!Epilog()) return std::string_view::npos;
    return static_cast<std::size_t>(out_ - outBegin);
  }

 private:
  static const char* PastSpace(const char* p) {
    while (Is(*p, kSpace)) ++p;
    return p;
  }

  static const char* PastName(const char* p) {
    while (Is(*p, kNamePart)) ++p;
    return p;
  }

  bool At(const char* text) const {
    const std::size_t length = std::strlen(text);
    return static_cast<std::size_t>(end_ - p_) >= length && std::memcmp(p_, text, length) == 0;
  }

  void Copy(const char* from, const char* to) {
    std::memcpy(out_, from, static_cast<std::size_t>(to - from));
    out_ += to - from;
  }

  // Past a comment whose "<!--" is at p_.
  bool Comment() {
    const std::string_view rest(p_ + 4, static_cast<std::size_t>(end_ - p_ - 4));
    const std::size_t close = rest.find("-->");
    if (close == std::string_view::npos) return false;
    p_ = rest.data() + close + 3;
    return true;
  }

  // White space and comments, as may stand before and after the root.
  bool Misc() {
    for (;;) {
      p_ = PastSpace(p_);
      if (!At("<!--")) return true;
      if (!Comment()) return false;
    }
  }

  // The first `c` from `p` on; null when none comes. Most values are short:
  // they are looked through 16 bytes at a time in place, a long one by
  // memchr.
  const char* Find(const char* p, char c) const {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (int round = 0; round < 4 && end_ - p >= 16; ++round, p += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted));
      if (found != 0) return p + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    return static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end_ - p)));
  }

  // The attributes of a start tag from p_ on, to its '>' or the '/' of its
  // "/>", where p_ is left; or, in the declaration, to `stop` (its "?>").
  bool Attributes(const char* stop) {
    const char* p = p_;
    for (;;) {
      p = PastSpace(p);
      if (p == stop) break;
      if (stop == nullptr && (*p == '>' || (*p == '/' && p[1] == '>'))) break;
      if (!Is(*p, kNameStart)) return false;
      p = PastSpace(PastName(p + 1));
      if (*p != '=') return false;
      p = PastSpace(p + 1);
      const char quote = *p;
      if (quote != '"' && quote != '\'') return false;
      const char* close = Find(p + 1, quote);
      if (close == nullptr || (stop != nullptr && close >= stop)) return false;
      p = close + 1;
      // A name straight after the value is refused; anything else is
      // looked at as the next round's start.
      if (Is(*p, kNameStart)) return false;
    }
    p_ = p;
    return true;
  }

  // The XML declaration, at the very start, with its attributes; kept. Any
  // other processing instruction, a document type and anything but white
  // space and comments before the root are left to the parser.
  bool Prolog() {
    if (At("<?xml") && Is(p_[5], kSpace)) {
      const std::string_view rest(p_ + 5, static_cast<std::size_t>(end_ - p_ - 5));
      const std::size_t close = rest.find("?>");
      if (close == std::string_view::npos) return false;
      const char* begin = p_;
      const char* stop = rest.data() + close;
      p_ += 5;
      if (!Attributes(stop)) return false;
      p_ = stop + 2;
      Copy(begin, p_);
    }
    if (!Misc()) return false;
    return *p_ == '<' && Is(p_[1], kNameStart);
  }

  // The start tag at p_ ('<' and a name start); opens the element unless
  // the tag ends in "/>".
  bool Element() {
    const char* begin = p_;
    const char* nameEnd = PastName(begin + 2);
    const std::string_view name(begin + 1, static_cast<std::size_t>(nameEnd - begin - 1));
    p_ = nameEnd;
    if (*p_ != '>' && *p_ != '/' && !Is(*p_, kSpace)) return false;
    if (!Attributes(nullptr)) return false;
    const bool empty = *p_ == '/';
    p_ += empty ? 2 : 1;
    const Keep keep = depth_ == 0 ? Keep::kRoot : KeepOfChild(open_[depth_ - 1].keep, name);
    if (keep != Keep::kNothing) Copy(begin, p_);
    if (!empty) {
      if (depth_ == open_.size()) open_.resize(2 * depth_ + 32);
      // Field by field: a copy of the name's view whole went through memory.
      OpenElement& open = open_[depth_++];
      open.name = name.data();
      open.length = name.size();
      open.keep = keep;
    }
    return true;
  }

  // The end tag at p_ ("</"), which must close the element last opened.
  bool EndTag() {
    const char* begin = p_;
    const char* p = p_ + 2;
    // The name's characters, each as the start tag has it, and no more.
    const OpenElement& element = open_[depth_ - 1];
    const std::size_t length = element.length;
    if (static_cast<std::size_t>(end_ - p) < length) return false;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
      std::uint64_t these = 0;
      std::uint64_t opened = 0;
      std::memcpy(&these, p + i, sizeof these);
      std::memcpy(&opened, element.name + i, sizeof opened);
      if (these != opened) return false;
    }
    for (; i < length; ++i) {
      if (p[i] != element.name[i]) return false;
    }
    p = PastSpace(p + length);
    if (*p != '>') return false;
    p_ = p + 1;
    if (element.keep != Keep::kNothing) Copy(begin, p_);
    --depth_;
    return true;
  }

  // Everything inside the root, to its end tag. Text is passed over: the
  // parser takes any text without references expanded.
  bool Content() {
    while (depth_ != 0) {
      // Most text between tags is none, or a line's indent, which is
      // looked through as any text is, 16 bytes at a time.
      const char* tag = Find(p_, '<');
      if (tag == nullptr) return false;
      p_ = tag;
      const char next = tag[1];
      if (next == '/') {
        if (!EndTag()) return false;
      } else if (next == '!') {
        if (!At("<!--") || !Comment()) return false;
      } else if (Is(next, kNameStart)) {
        if (!Element()) return false;
      } else {
        return false;
      }
    }
    return true;
  }

  // After the root: white space and comments to the end.
  bool Epilog() { return Misc() && p_ == end_; }

  const char* p_;
  const char* const end_;
  char* out_;
  std::vector<OpenElement>& open_;
  std::size_t depth_ = 0;  // how many of open_ are open
};

}  // namespace

std::size_t OutlinePageRegions(const std::string& bytes, char* out) {
  if (bytes.empty() || std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) {
    return std::string_view::npos;
  }
  thread_local std::vector<OpenElement> open;
  OutlineScan scan(bytes.data(), bytes.data() + bytes.size(), out, &open);
  // Room for as deep a file as the parser takes, let go of past a depth
  // no page-content file has.
  struct Trim {
    std::vector<OpenElement>& open;
    ~Trim() {
      if (open.capacity() > 4096) std::vector<OpenElement>().swap(open);
    }
  } trim{open};
  return scan.Run(out);
}

}  // namespace veld
