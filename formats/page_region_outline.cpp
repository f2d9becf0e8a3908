#include "formats/page_region_outline.h"

#include <array>
#include <cstring>
#include <vector>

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
  const std::size_t colon = name.find(':');
  const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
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
  std::string_view name;
  Keep keep;
};

// The checks of one document, as the parser makes them, on the bytes from
// `p` to `end` (which hold no NUL byte). Each step gives the place past what
// it read, or null for anything the parser would refuse or that is left to
// it.
class OutlineScan {
 public:
  // `open` is room for the elements open at once, kept by the caller.
  OutlineScan(const char* begin, const char* end, char* out, std::vector<OpenElement>* open)
      : p_(begin), end_(end), out_(out), open_(*open) {
    open_.clear();
  }

  std::size_t Run(const char* outBegin) {
    if (!Prolog() || !Element()) return std::string_view::npos;
    if (!Content()) return std::string_view::npos;
    if (!Epilog()) return std::string_view::npos;
    return static_cast<std::size_t>(out_ - outBegin);
  }

 private:
  void SkipSpace() {
    while (p_ < end_ && Is(*p_, kSpace)) ++p_;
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
      SkipSpace();
      if (!At("<!--")) return true;
      if (!Comment()) return false;
    }
  }

  // A name at p_; empty when none starts there.
  std::string_view Name() {
    const char* begin = p_;
    if (p_ >= end_ || !Is(*p_, kNameStart)) return std::string_view();
    while (p_ < end_ && Is(*p_, kNamePart)) ++p_;
    return std::string_view(begin, static_cast<std::size_t>(p_ - begin));
  }

  // The attributes of a start tag from p_ on, to its '>' or the '/' of its
  // "/>", where p_ is left; or, in the declaration, to `stop` (its "?>").
  bool Attributes(const char* stop) {
    for (;;) {
      SkipSpace();
      if (p_ >= end_) return false;
      if (p_ == stop) return true;
      if (stop == nullptr && (*p_ == '>' || (*p_ == '/' && p_ + 1 < end_ && p_[1] == '>'))) {
        return true;
      }
      if (Name().empty()) return false;
      SkipSpace();
      if (p_ >= end_ || *p_ != '=') return false;
      ++p_;
      SkipSpace();
      if (p_ >= end_ || (*p_ != '"' && *p_ != '\'')) return false;
      const char quote = *p_++;
      const auto* close =
          static_cast<const char*>(std::memchr(p_, quote, static_cast<std::size_t>(end_ - p_)));
      if (close == nullptr || (stop != nullptr && close >= stop)) return false;
      p_ = close + 1;
      // A name straight after the value is refused; anything else is
      // looked at as the next round's start.
      if (p_ < end_ && Is(*p_, kNameStart)) return false;
    }
  }

  // The XML declaration, at the very start, with its attributes; kept. Any
  // other processing instruction, a document type and anything but white
  // space and comments before the root are left to the parser.
  bool Prolog() {
    if (At("<?xml") && end_ - p_ > 5 && Is(p_[5], kSpace)) {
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
    return p_ + 1 < end_ && *p_ == '<' && Is(p_[1], kNameStart);
  }

  // The start tag at p_ ('<' and a name start); opens the element unless
  // the tag ends in "/>".
  bool Element() {
    const char* begin = p_++;
    const std::string_view name = Name();
    if (p_ >= end_) return false;
    if (*p_ != '>' && *p_ != '/' && !Is(*p_, kSpace)) return false;
    if (!Attributes(nullptr)) return false;
    const bool empty = *p_ == '/';
    p_ += empty ? 2 : 1;
    const Keep keep = open_.empty() ? Keep::kRoot : KeepOfChild(open_.back().keep, name);
    if (keep != Keep::kNothing) Copy(begin, p_);
    if (!empty) open_.push_back(OpenElement{name, keep});
    return true;
  }

  // The end tag at p_ ("</"), which must close the element last opened.
  bool EndTag() {
    const char* begin = p_;
    p_ += 2;
    const char* nameBegin = p_;
    while (p_ < end_ && Is(*p_, kNamePart)) ++p_;
    const std::string_view name(nameBegin, static_cast<std::size_t>(p_ - nameBegin));
    if (name != open_.back().name) return false;
    SkipSpace();
    if (p_ >= end_ || *p_ != '>') return false;
    ++p_;
    if (open_.back().keep != Keep::kNothing) Copy(begin, p_);
    open_.pop_back();
    return true;
  }

  // Everything inside the root, to its end tag. Text is passed over: the
  // parser takes any text without references expanded.
  bool Content() {
    while (!open_.empty()) {
      // Most text between tags is none, or a line's indent.
      SkipSpace();
      const auto* tag = p_ < end_ && *p_ == '<' ? p_
                                                : static_cast<const char*>(std::memchr(
                                                      p_, '<', static_cast<std::size_t>(end_ - p_)));
      if (tag == nullptr || tag + 1 >= end_) return false;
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
};

}  // namespace

std::size_t OutlinePageRegions(std::string_view bytes, char* out) {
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
