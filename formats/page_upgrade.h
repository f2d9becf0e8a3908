// A page-content document of any schema version (2009-03-16 to 2019-07-15)
// made a 2019-07-15 document: what older versions wrote where 2019 has
// another place for it is moved there, and what 2019 has no place for is
// taken out and named.
#ifndef VELD_FORMATS_PAGE_UPGRADE_H_
#define VELD_FORMATS_PAGE_UPGRADE_H_

#include <pugixml.hpp>
#include <string>

#include "formats/page_document.h"

namespace veld {

// The schema version a document's root names ("2010-03-19"), read from its
// namespace; "" when the root names none of the page-content namespaces.
std::string PageSchemaVersion(const PageDocument& document);

// Whether documents of `version` (PageSchemaVersion) write a polygon as
// "Point" elements inside "Coords" rather than as its "points" attribute:
// those before 2013.
bool WritesPointElements(const std::string& version);

// Edits the tree of `document` (parsed in place: values are raw text, read
// through document.Value and set escaped) into a 2019 document:
//   - the namespace, also one written "https://", and the schema location
//     are 2019's; the scripts are named as 2019 names them;
//   - "Coords", "Baseline" with "Point" children get the "points" they
//     list (negative numbers as 0, one point twice);
//   - a text style given on a text region, line, word or glyph as its own
//     attributes ("textColour", "bgColour", "reverseVideo", "fontSize"...)
//     moves into its "TextStyle";
//   - a "TableCell" of a "TableRegion" becomes a nested "TextRegion" with
//     its id, its lines and a "Roles/TableCellRole" of its row, column and
//     spans; its "CornerPts" and other attributes go into "UserDefined";
//   - any other attribute that 2019 does not allow on its element goes into
//     the element's "UserDefined" as a "UserAttribute", where it has one;
//   - children are put in the order of the schema's sequences;
//   - "Metadata" gets "Creator" and "Created" ("now") when it lacks them.
// What has no place (an element 2019 does not allow where it stands, an
// attribute on an element without "UserDefined") goes into `trash` and is
// named in *unplaced, in one line ("" when nothing); the texts of what stays
// keep their bytes. Returns whether the tree changed. Without recursion.
bool UpgradePageTo2019(const PageDocument& document, pugi::xml_node trash,
                       const std::string& now, std::string* unplaced);

}  // namespace veld

#endif  // VELD_FORMATS_PAGE_UPGRADE_H_
