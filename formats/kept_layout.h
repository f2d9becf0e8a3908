// Where each node of a parsed document stands in the text it was parsed
// from, so that the document, edited as a tree, is written again with the
// bytes of every node it did not change: a file saved without an edit is
// the same file, and an edit changes the bytes of what it changed only.
#ifndef VELD_FORMATS_KEPT_LAYOUT_H_
#define VELD_FORMATS_KEPT_LAYOUT_H_

#include <cstddef>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/status.h"

namespace veld {

class KeptLayout {
 public:
  // Measures `root` and every node inside it, in `text`, the text the
  // document was parsed from in place (PageDocument: nothing expanded), before
  // any change to the tree. `text` must outlive the layout. Walks the tree
  // once, without recursion. Fails, saying so, when a node does not stand in
  // the text where its parse put it; the layout then holds nothing.
  Status Measure(const pugi::xml_node& root, const std::string& text);

  // Appends to `out` the text of `root` and of everything in it as the tree
  // holds it now, the tree's values being raw text (escaped by whoever set
  // them). A node measured whose name and attributes are as they were, and
  // which still has children if it was written as an empty-element tag,
  // keeps its tags' bytes; a changed one keeps those of each attribute that
  // is unchanged. Texts, comments and character data are their values, which
  // are their bytes. New nodes are written plainly ("<name a=\"v\">", "/>"
  // when empty). Once, in document order, without recursion.
  void Write(const pugi::xml_node& root, std::string* out) const;

  // Where the measured element `element` begins (at its '<') and ends (past
  // its end tag); {npos, npos} for one not measured.
  std::pair<std::size_t, std::size_t> Extent(const pugi::xml_node& element) const;

 private:
  struct Attribute {
    std::string_view name;
    std::string_view value;  // between the quotes
    std::size_t begin;       // with the blanks before it
    std::size_t end;         // past the closing quote
  };
  struct Element {
    std::string_view name;
    std::size_t begin = 0;       // at '<'
    std::size_t tagEnd = 0;      // past the start tag's '>'
    std::size_t closeBegin = 0;  // at the end tag's "</", tagEnd when empty
    std::size_t end = 0;         // past the end tag
    bool empty = false;          // written "<name/>"
    // Its attributes: attributes_[firstAttribute, firstAttribute + count).
    std::size_t firstAttribute = 0;
    std::size_t attributeCount = 0;
  };

  // Whether `node`, measured as `measured` (null when it was not), has the
  // start tag it was measured with.
  bool KeptTag(const pugi::xml_node& node, const Element* measured) const;
  // Measures the start tag of `node`, an element; false when it is not in
  // the text where its parse put it.
  bool MeasureStart(const pugi::xml_node& node);
  // Measures the end of `node`, whose children are measured.
  bool MeasureEnd(const pugi::xml_node& node);
  // Where `node`, measured or a text, comment or character data, ends in
  // the text; npos when it does not stand where its parse put it.
  std::size_t EndOf(const pugi::xml_node& node) const;

  const std::string* text_ = nullptr;
  std::unordered_map<const void*, Element> elements_;
  // The attributes of all elements, in one list: one allocation, not one
  // per element.
  std::vector<Attribute> attributes_;
  // Processing instructions, by their node: where each begins and ends.
  std::unordered_map<const void*, std::pair<std::size_t, std::size_t>> instructions_;
};

}  // namespace veld

#endif  // VELD_FORMATS_KEPT_LAYOUT_H_
