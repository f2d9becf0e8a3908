// Handing the bytes of an annotation file to TinyXML, which a file could
// otherwise harm: TinyXML parses and frees nested elements by recursion, one
// level of the stack per level of the tree, with no limit of its own; and in
// its UTF-8 mode it steps over a whole multi-byte character at each lead
// byte, whatever the bytes after it are - a '<', a quote, the start of a
// comment, or the end of its text, past which it then reads. Here the text is
// made and checked so that none of this can happen.
#ifndef VELD_FORMATS_XML_TEXT_H_
#define VELD_FORMATS_XML_TEXT_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "model/status.h"

namespace veld {

// The deepest nesting of elements that a file may have. Annotation files of
// either dialect nest five levels at most; TinyXML would overflow the stack
// on files nested many thousands deep.
inline constexpr int kMaxElementNesting = 1000;

// The most attributes an element may have. TinyXML looks each attribute up
// among those before it, so its time grows with the square of their number:
// one element of a few million attributes would keep it busy for hours.
// Neither dialect of annotation files has attributes at all.
inline constexpr int kMaxAttributesPerElement = 100;

// The zero bytes that follow the text of PrepareXmlText: more than TinyXML
// can step past the end of a text (a character of four bytes begun by its
// last byte, and an end marker of three bytes such as "-->" after it), should
// it ever be given a text that the check did not pass.
inline constexpr std::size_t kXmlTextPadding = 16;

// The text that TinyXML parses for a file of `bytes`, as its own loading of a
// file makes it: the bytes up to the first zero byte (TinyXML reads no
// further), with CR LF and lone CR turned into LF, so that line numbers count
// as TinyXML counts them. kXmlTextPadding zero bytes follow as part of the
// string; TinyXML reads the text up to the first of them. Made in the memory
// of `bytes`: a large file is never held twice.
std::string PrepareXmlText(std::string bytes);

// Ok when TinyXML can parse `text` (as PrepareXmlText made it) without harm.
// The text is followed the way TinyXML's parser goes through it, construct by
// construct with TinyXML's own rules and in the character mode TinyXML takes:
// UTF-8 after a UTF-8 byte-order mark at the start of the text, or after the
// first XML declaration outside all elements if it names no encoding or
// UTF-8; byte by byte before and otherwise. Where TinyXML stops at a fault,
// so does the check. Fails, and TinyXML must not be given the text, when
//   - the text is not valid UTF-8 where TinyXML reads it as UTF-8 ("the file
//     is not valid UTF-8 (on line 3), ..."): a lead byte would take the bytes
//     after it into its character, even a '<' or the end of the text;
//   - TinyXML would nest elements deeper than `maxNesting` ("the file holds
//     elements nested deeper than 1000 levels (on line 1001), ...");
//   - an element has more than kMaxAttributesPerElement attributes ("the file
//     holds an element with more than 100 attributes (on line 7), ...").
Status CheckXmlText(const std::string& text, int maxNesting);

// Parses the file of `bytes` into `document` (as constructed, empty) as
// TiXmlDocument::LoadFile would parse the file, but on the text of
// PrepareXmlText and only once CheckXmlText with kMaxElementNesting has
// passed. On failure nothing was parsed and `document` is still empty; the
// parse itself may still find the file not well-formed (see
// TiXmlDocument::Error).
Status ParseXmlDocument(std::string bytes, TiXmlDocument* document);

// A file parsed as ParseXmlDocument parses it, but with the elements inside
// its root handed out one at a time: TinyXML builds a tree of the whole file,
// about 1.5 KB per region of an annotation file, where a reader needs one
// region at a time. Each element is parsed by TinyXML on its own, from the
// same text and in the same character mode as in the whole file, so it is the
// element the whole tree would hold.
class RootElementStream {
 public:
  // Called with each element inside the root, and the number of lines in
  // the file before the text it was parsed from: the element's line in the
  // file is its Row() plus that number. A failure stops the stream.
  using Visit = std::function<Status(const TiXmlElement& element, int linesBefore)>;

  // An element inside the root, by its place in the text, in bytes, the
  // line ends before it, and whether a text comes right before it.
  struct Span {
    std::size_t begin;
    std::size_t end;
    int linesBefore;
    bool afterText;
  };

  // How the elements inside the root are parsed: kAsFits parses a text
  // that CheckXmlText passes at a glance (ASCII alone, and too few '<' and
  // '=' to nest or to hold attributes past the limits; a small file, whose
  // tree costs next to nothing) as one tree, with the same outcome as
  // element by element, and any other text one element at a time;
  // kOneAtATime parses every text one element at a time.
  enum class Parsing { kAsFits, kOneAtATime };

  explicit RootElementStream(Parsing parsing = Parsing::kAsFits) : parsing_(parsing) {}
  RootElementStream(const RootElementStream&) = delete;
  RootElementStream& operator=(const RootElementStream&) = delete;

  // As ParseXmlDocument: fails, with nothing parsed, where CheckXmlText
  // with kMaxElementNesting fails.
  Status Parse(std::string bytes);

  // The file as TinyXML parses it, but without the elements inside the root
  // that TinyXML reads whole: the root itself and its attributes, every node
  // outside it, and, when the file is not well-formed, the error and its
  // line as TinyXML reports them for the whole file. The element that
  // TinyXML stops in, if any, is the root's only child element here. (A
  // text parsed as one tree is all here, the elements inside the root too.)
  const TiXmlDocument& document() const { return outline_; }

  // Calls `visit` with every element inside the root, in the file's order:
  // those TinyXML reads whole, then the one it stops in. Returns the first
  // failure of `visit`, or Ok.
  Status ForEachElementInRoot(const Visit& visit);

 private:
  // Where the outline of the text ends, given the listed elements.
  std::size_t EndOfOutline(const std::vector<Span>& spans) const;

  Parsing parsing_;
  std::string text_;
  std::vector<Span> spans_;
  TiXmlEncoding encoding_ = TIXML_ENCODING_UNKNOWN;
  TiXmlDocument outline_;
};

}  // namespace veld

#endif  // VELD_FORMATS_XML_TEXT_H_
