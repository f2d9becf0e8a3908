#include "model/doclaynet_types.h"

namespace veld {

const DocLayNetClass kDocLayNetClasses[kDocLayNetClassCount] = {
    {1, "Caption", 'C', "caption"},
    {2, "Footnote", 'n', "footnote"},
    {3, "Formula", 'F', "maths"},
    {4, "List-item", 'L', "list-item"},
    {5, "Page-footer", 'o', "pagefooter"},
    {6, "Page-header", 'h', "pageheader"},
    {7, "Picture", 'P', "image"},
    {8, "Section-header", 'S', "subtitle"},
    {9, "Table", 'T', "table"},
    {10, "Text", 'x', "paragraph"},
    {11, "Title", 'i', "title"},
};

namespace {

// Every kind with a class, by its type name; kinds not here have none
// ("separator", "noise", "custom", "unknown").
const struct {
  const char* typeName;
  int id;
} kMapping[] = {
    // The seventeen types.
    {"paragraph", 10},
    {"pageheader", 6},
    {"title", 11},
    {"subtitle", 8},
    {"pagefooter", 5},
    {"footnote", 2},
    // DocLayNet marks a page number as the page's header or footer; the
    // footer is where most stand.
    {"pagenumber", 5},
    {"textonmargin", 10},
    {"caption", 1},
    {"image", 7},
    {"linedrawing", 7},
    {"graphic", 7},
    {"table", 9},
    {"chart", 7},
    {"maths", 3},
    {"music", 7},
    {"chem", 7},
    // The region kinds of page-content files beside them.
    {"advert", 7},
    {"map", 7},
    // The types of page-content text regions that are none of the seventeen.
    {"heading", 8},
    {"credit", 10},
    {"drop-capital", 10},
    {"floating", 10},
    {"signature-mark", 5},
    {"catch-word", 5},
    {"marginalia", 10},
    {"footnote-continued", 2},
    {"endnote", 2},
    {"TOC-entry", 4},
    {"list-label", 4},
    {"other", 10},
    // A kind of its own, which only this set gives.
    {"list-item", 4},
};

}  // namespace

const DocLayNetClass* DocLayNetClassOf(const std::string& typeName) {
  for (const DocLayNetClass& entry : kDocLayNetClasses) {
    if (typeName == entry.name) return &entry;
  }
  for (const auto& row : kMapping) {
    if (typeName == row.typeName) return &kDocLayNetClasses[row.id - 1];
  }
  return nullptr;
}

}  // namespace veld
