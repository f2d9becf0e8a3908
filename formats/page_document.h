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

// Parses `bytes` into `document` with everything kept that a save must give
// back: declaration, comments, processing instructions, white space in text.
// Fails, saying where, when the bytes are not well-formed XML, and when the
// root is not "PcGts" or holds no "Page". *encoding, when given, is set to
// the encoding the bytes were read in (UTF-8, or Latin-1 for a declaration
// of ISO-8859-1), which a save of the document must write in again.
Status ParsePageDocument(const std::string& bytes, pugi::xml_document* document,
                         pugi::xml_encoding* encoding = nullptr);

// The "Page" element of a parsed document (ParsePageDocument checked it).
pugi::xml_node PageElement(const pugi::xml_document& document);

// Every region element inside `page`, at any depth (regions nest: text cells
// in a table region), in document order. Walked without recursion.
std::vector<pugi::xml_node> PageRegionElements(const pugi::xml_node& page);

// The points of a region element: the "points" attribute of its "Coords"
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
Status ReadPagePoints(const pugi::xml_node& region, std::vector<cv::Point>* points);

// The "points" text of a polygon: "x1,y1 x2,y2 ...".
std::string FormatPagePoints(const std::vector<cv::Point>& points);

}  // namespace veld

#endif  // VELD_FORMATS_PAGE_DOCUMENT_H_
