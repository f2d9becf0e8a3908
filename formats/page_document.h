// A page-content (PAGE) file held whole as a pugixml tree: how it is told
// from the other dialects, parsed, and walked for its regions. Namespaces are
// matched by local name, so any schema version and any prefix (or none) is
// read alike.
#ifndef VELD_FORMATS_PAGE_DOCUMENT_H_
#define VELD_FORMATS_PAGE_DOCUMENT_H_

#include <opencv2/core.hpp>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xml_references.h"
#include "model/status.h"

namespace veld {

// The namespace of the 2019-07-15 schema, which new files are written in.
inline constexpr const char kPage2019Namespace[] =
    "http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15";
// What the namespaces of every schema version begin with.
inline constexpr const char kPageNamespaceStem[] =
    "http://schema.primaresearch.org/PAGE/gts/pagecontent/";

// Where the root element's start tag begins in `bytes`: past a byte-order
// mark, the XML declaration, comments, processing instructions and a
// document type declaration. npos when no element starts there. Parses
// nothing.
std::size_t RootElementOffset(std::string_view bytes);

// Whether `bytes` hold a page-content document: its root element, after a
// byte-order mark, the XML declaration, comments, processing instructions and
// a document type declaration, is "PcGts" with or without a prefix. Looks at
// the start of the file only and parses nothing.
bool IsPageXml(std::string_view bytes);

// The name of `node` without its namespace prefix.
std::string_view LocalName(const pugi::xml_node& node);

// The namespace prefix of the document's root ("pc" for "pc:PcGts"), "" for
// none.
std::string PagePrefix(const pugi::xml_document& document);

// The child element of `parent` with the local name `name`; empty when none.
pugi::xml_node ChildByLocalName(const pugi::xml_node& parent, std::string_view name);

// The buffer a thread parses values in (page_document.cpp).
struct ParseBuffer;

// A page-content document parsed with its text as the file has it: no
// reference expanded, no line end or blank changed, every node where the
// text holds it, so that a save can give back the bytes of all it does not
// change (KeptLayout). Values are read through Value, which expands them as
// any XML reader does. Neither copied nor moved: its nodes point into it.
class PageDocument {
 public:
  PageDocument() = default;
  ~PageDocument();
  PageDocument(const PageDocument&) = delete;
  PageDocument& operator=(const PageDocument&) = delete;

  // Parses `bytes`, with the declaration, comments, processing instructions
  // and the document type kept. Fails, saying where, when the bytes are not
  // well-formed XML, when the root is not "PcGts" or holds no "Page", and
  // when they are in UTF-16 or UTF-32 (page-content files are in UTF-8, or
  // in Latin-1 when their declaration says ISO-8859-1).
  Status Parse(const std::string& bytes);

  // Parses `bytes` as Parse does, for a reader of the page's regions and
  // reading order alone: a UTF-8 file is not copied into text(), which is
  // then empty (the nodes stand in pugixml's own copy), so that no save's
  // layout can be measured against it. Its tree holds, of a file that has
  // an outline (OutlinePageRegions), the outline's elements and their
  // attributes; of any other, the elements, their attributes and the
  // document type (no comments, CDATA or blank text; an element's first text
  // is the element's value). The same files parse, with the same regions,
  // their attributes and "Coords", and the same reading order. A file in
  // Latin-1, or one Parse refuses, goes through Parse. The text is parsed in a buffer this
  // thread keeps from one such parse to the next (while no other document
  // of the thread holds it), so that reading file after file touches no
  // fresh memory for it; it keeps the room of the largest file up to
  // kKeptParseBuffer.
  Status ParseForValues(const std::string& bytes);
  // The most bytes of parse buffer a thread keeps between parses.
  static constexpr std::size_t kKeptParseBuffer = std::size_t{16} << 20;

  pugi::xml_document& xml() { return xml_; }
  const pugi::xml_document& xml() const { return xml_; }
  pugi::xml_node root() const { return xml_.document_element(); }
  // The "Page" element (Parse checked it).
  pugi::xml_node page() const;

  // The text parsed, in which the nodes stand: the bytes, or for a file in
  // Latin-1 their UTF-8.
  const std::string& text() const { return text_; }
  // `utf8`, a text of this document, in the file's own encoding: as it is
  // for UTF-8; for Latin-1 each character in its byte, one beyond Latin-1 as
  // a character reference (a writer's values only go where one may stand).
  std::string InFileEncoding(std::string utf8) const;

  // The value of `attribute` as an XML reader gives it
  // (ExpandedAttributeValue with the entities the document declares); "" for
  // no attribute.
  std::string Value(const pugi::xml_attribute& attribute) const;
  std::string Value(const pugi::xml_node& element, const char* name) const {
    return Value(element.attribute(name));
  }
  // The same value without a copy where the attribute's text has nothing
  // to expand (no reference, tab or line end), as nearly every value of a
  // file has: a view of the parsed text, valid while the document is;
  // otherwise the value expanded into *expanded, which the view then shows.
  // Empty for no attribute.
  std::string_view ValueView(const pugi::xml_attribute& attribute, std::string* expanded) const;

 private:
  // The checks after a parse: well-formed, the entities of the document
  // type, the root and its Page.
  Status Checked(const pugi::xml_parse_result& parsed);

  std::string text_;
  // The thread's kept parse buffer while this document's nodes stand in it.
  ParseBuffer* buffer_ = nullptr;
  bool latin1_ = false;
  pugi::xml_document xml_;
  XmlEntities entities_;
};

// Every region element inside `page`, at any depth (regions nest: text cells
// in a table region), in document order. Walked without recursion.
std::vector<pugi::xml_node> PageRegionElements(const pugi::xml_node& page);

// The points of a region element of `document`: the "points" attribute of its "Coords"
// ("x,y x,y ..."), or else the "Point" children of "Coords" (x and y
// attributes, as the 2010 schema writes them). The pairs are separated by
// XML white space - spaces, and tabs, line feeds and carriage returns, which
// an attribute holds only as character references (a parser turns them into
// spaces where they stand as such), and which a writer that breaks long
// lists into lines means as the same separation; nothing else separates them
// (a no-break space is no XML white space). Each number is read as
// ParseCoordinate reads it: a sign and a fraction are taken ("-3" from
// files of regions past the page's edge, "12.5" is 12), although the
// schema's pattern has neither; an exponent, a hex prefix or a third number
// ("1,2,3") fail. No "Coords", or one without points, gives no points. Fails,
// saying which point and number, on a number that is none or out of range;
// *points is then unchanged.
Status ReadPagePoints(const PageDocument& document, const pugi::xml_node& region,
                      std::vector<cv::Point>* points);

// ReadPagePoints of the region whose "Coords" element is `coords` (empty for
// none), for a reader that walked the region's children already.
Status ReadCoordsPoints(const PageDocument& document, const pugi::xml_node& coords,
                        std::vector<cv::Point>* points);

// The "points" text of a polygon: "x1,y1 x2,y2 ...".
std::string FormatPagePoints(const std::vector<cv::Point>& points);

// Whether an element of local name `local` groups the references to regions:
// a group of the reading order, the reading order itself, a layer, the
// layers, the relations. A group left with no member goes with a region's
// deletion.
bool IsGroupOrList(std::string_view local);

// Whether an element of local name `local` counts as a member of a group: a
// reference to a region, a relation, or a group within it.
bool IsGroupMember(std::string_view local);

}  // namespace veld

#endif  // VELD_FORMATS_PAGE_DOCUMENT_H_
