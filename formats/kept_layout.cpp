/*
 * Writes an edited XML tree back so that the parts not edited keep their exact source text.
 * Measure walks the parsed tree once and records where each element, attribute and processing
 * instruction stands in the text, giving up if tree and text disagree. Write walks the tree as it
 * is now, copies the recorded pieces that still match and composes the rest anew. The records are
 * keyed by pugixml's node objects and point into the caller's text, so both have to outlive the
 * layout, and the text must stay unchanged.
 */
#include "formats/kept_layout.h"

#include <cstdint>
#include <cstring>

namespace veld {

namespace {

constexpr std::size_t npos = std::string::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where `pointer`, into the buffer a node of offset `offset` at `at` was
// parsed in, stands in the text; npos when before the buffer's start.
std::size_t OffsetOf(const char* pointer, const char* at, std::ptrdiff_t offset) {
  // Goes back from a known place to the buffer's start: with a node at address 1005 and offset 5
  // the start is 1000, and a pointer to 1012 stands at offset 12.
  const auto base = reinterpret_cast<std::uintptr_t>(at) - static_cast<std::uintptr_t>(offset);
  const auto p = reinterpret_cast<std::uintptr_t>(pointer);
  return p < base ? npos : static_cast<std::size_t>(p - base);
}

// The offset in the text of `node`'s name (an element, a processing
// instruction) or value (the others); npos when it is not in the buffer.
std::size_t NodeOffset(const pugi::xml_node& node) {
  // offset_debug is negative for a node with no place in the parsed buffer, such as one added to
  // the tree later.
  const std::ptrdiff_t offset = node.offset_debug();
  return offset < 0 ? npos : static_cast<std::size_t>(offset);
}

}  // namespace

// Walks without recursion, so deep nesting costs no stack. Start tags are measured on the way down
// and ends on the way up, because an element's end is found from the end of its last child.
Status KeptLayout::Measure(const pugi::xml_node& root, const std::string& text) {
  // Only the address is kept, and the names and values recorded below are views into this same
  // string.
  text_ = &text;
  elements_.clear();
  attributes_.clear();
  instructions_.clear();
  // About one element in every 80 bytes of a page-content file.
  elements_.reserve(text.size() / 80 + 16);
  attributes_.reserve(text.size() / 40 + 16);
  pugi::xml_node node = root;
  bool measured = true;
  while (measured) {
    if (node.type() == pugi::node_element) measured = MeasureStart(node);
    if (measured && node.first_child()) {
      node = node.first_child();
      continue;
    }
    // Up past every node whose children are all measured now.
    for (; measured; node = node.parent()) {
      if (node.type() == pugi::node_element) {
        measured = MeasureEnd(node);
      } else if (node.type() == pugi::node_pi) {
        const std::size_t at = NodeOffset(node);
        // The offset is that of the name, two past the "<?". For "<?a b?>" starting at 10 the name
        // is at 12 and the "?>" at 15, which records 10 to 17.
        const std::size_t end = at == npos || at < 2 ? npos : text.find("?>", at);
        measured = end != npos;
        if (measured) instructions_[node.internal_object()] = {at - 2, end + 2};
      } else {
        // Text, comments and CDATA are only checked here; nothing is stored for them, as EndOf
        // works their end out again from the node.
        measured = EndOf(node) != npos;
      }
      // The root is tested before its siblings are looked at, so the walk stays inside the root's
      // subtree.
      if (!measured || node == root) break;
      if (node.next_sibling()) {
        node = node.next_sibling();
        break;
      }
    }
    if (measured && node == root) return Status::Ok();
  }
  // No half-filled records remain after a failure: Extent finds nothing, and Write would treat
  // every element as new.
  elements_.clear();
  attributes_.clear();
  instructions_.clear();
  return Status::Error("the document's nodes are not where its text has them");
}

bool KeptLayout::MeasureStart(const pugi::xml_node& node) {
  const std::string& text = *text_;
  const std::size_t at = NodeOffset(node);
  const std::size_t nameLength = std::strlen(node.name());
  // The character before the name has to be '<', so a name at offset 0 is refused before that
  // character is read.
  if (at == npos || at == 0 || at + nameLength > text.size() || text[at - 1] != '<' ||
      text.compare(at, nameLength, node.name()) != 0) {
    return false;
  }
  Element element;
  element.name = std::string_view(text).substr(at, nameLength);
  element.begin = at - 1;
  element.firstAttribute = attributes_.size();
  std::size_t last = at + nameLength;
  // `last` is the end of the piece before. An attribute that starts earlier than that is out of
  // place and fails the measuring.
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const std::size_t name = OffsetOf(a.name(), node.name(), static_cast<std::ptrdiff_t>(at));
    const std::size_t value = OffsetOf(a.value(), node.name(), static_cast<std::ptrdiff_t>(at));
    const std::size_t nameSize = std::strlen(a.name());
    const std::size_t valueSize = std::strlen(a.value());
    if (name == npos || value == npos || name < last || value <= name ||
        value + valueSize >= text.size()) {
      return false;
    }
    const char quote = text[value - 1];
    // The closing quote must come right after the value's length as the tree has it. A value the
    // parser shortened, as by turning &amp; into &, therefore fails.
    if ((quote != '"' && quote != '\'') || text[value + valueSize] != quote ||
        text.compare(name, nameSize, a.name()) != 0) {
      return false;
    }
    // The piece begins at `last` and so includes the blanks before the name. In <a b="1"  c="2"> b
    // covers 2 to 8, and c covers 8 to 15 with both its spaces.
    attributes_.push_back(Attribute{std::string_view(text).substr(name, nameSize),
                                    std::string_view(text).substr(value, valueSize), last,
                                    value + valueSize + 1});
    last = value + valueSize + 1;
  }
  element.attributeCount = attributes_.size() - element.firstAttribute;
  while (last < text.size() && IsBlank(text[last])) ++last;
  // `last` is at most the text's size here, which compare accepts as a position; at the very end
  // it simply does not match.
  if (text.compare(last, 2, "/>") == 0) {
    element.empty = true;
    element.tagEnd = last + 2;
  } else if (last < text.size() && text[last] == '>') {
    element.tagEnd = last + 1;
  } else {
    return false;
  }
  elements_.emplace(node.internal_object(), element);
  return true;
}

bool KeptLayout::MeasureEnd(const pugi::xml_node& node) {
  const std::string& text = *text_;
  // MeasureStart has stored this element already, so the lookup finds it and does not add one.
  Element& element = elements_[node.internal_object()];
  if (element.empty) {
    // An empty tag has no end tag, so its end tag is recorded with no length. Children under it
    // would contradict the text.
    element.closeBegin = element.end = element.tagEnd;
    return !node.first_child();
  }
  const pugi::xml_node last = node.last_child();
  // The end tag must begin exactly where the last child ends, or the start tag when there is none.
  // White space the parser dropped in that place makes the measuring fail, so it has to be kept as
  // text nodes. In <a>hi</a> the text ends at 5, where "</a>" starts, and the element ends at 9.
  const std::size_t close = last ? EndOf(last) : element.tagEnd;
  if (close == npos || text.compare(close, 2, "</") != 0 ||
      text.compare(close + 2, element.name.size(), element.name) != 0) {
    return false;
  }
  // Searching for the '>' allows blanks after the name, as in "</a >", and keeps them in the
  // recorded end tag.
  const std::size_t end = text.find('>', close);
  if (end == npos) return false;
  element.closeBegin = close;
  element.end = end + 1;
  return true;
}

// Gives the offset just past the node. Elements and instructions are looked up in the records, so
// they must have been measured before their parent's end is asked for.
std::size_t KeptLayout::EndOf(const pugi::xml_node& node) const {
  const std::string& text = *text_;
  const std::size_t at = NodeOffset(node);
  if (at == npos) return npos;
  switch (node.type()) {
    case pugi::node_element: {
      const auto found = elements_.find(node.internal_object());
      return found == elements_.end() ? npos : found->second.end;
    }
    case pugi::node_pi: {
      const auto found = instructions_.find(node.internal_object());
      return found == instructions_.end() ? npos : found->second.second;
    }
    case pugi::node_pcdata: {
      const std::size_t end = at + std::strlen(node.value());
      return end <= text.size() ? end : npos;
    }
    case pugi::node_comment: {
      const std::size_t end = at + std::strlen(node.value());
      // The offset is that of the comment's content, so the four characters before it and the
      // three after it must be the comment's marks.
      return at >= 4 && text.compare(at - 4, 4, "<!--") == 0 && text.compare(end, 3, "-->") == 0
                 ? end + 3
                 : npos;
    }
    case pugi::node_cdata: {
      const std::size_t end = at + std::strlen(node.value());
      return at >= 9 && text.compare(at - 9, 9, "<![CDATA[") == 0 &&
                     text.compare(end, 3, "]]>") == 0
                 ? end + 3
                 : npos;
    }
    default:
      return npos;  // no other node stands inside an element
  }
}

bool KeptLayout::KeptTag(const pugi::xml_node& node, const Element* measured) const {
  if (measured == nullptr) return false;
  const Element& element = *measured;
  // An element written as "<a/>" that has gained a child needs an open start tag, so its old one
  // cannot be kept.
  if (element.name != node.name() || (element.empty && node.first_child())) return false;
  std::size_t i = 0;
  // The attributes must be the same ones in the same order. The count is compared after the loop
  // to catch attributes removed from the end.
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++i) {
    if (i >= element.attributeCount) return false;
    const Attribute& old = attributes_[element.firstAttribute + i];
    if (old.name != a.name() || old.value != a.value()) return false;
  }
  return i == element.attributeCount;
}

std::pair<std::size_t, std::size_t> KeptLayout::Extent(const pugi::xml_node& element) const {
  const auto found = elements_.find(element.internal_object());
  if (found == elements_.end()) return {npos, npos};
  return {found->second.begin, found->second.end};
}

void KeptLayout::Write(const pugi::xml_node& root, std::string* out) const {
  const std::string& text = *text_;
  // What the start tag of an element open was written from, for its end tag:
  // the element measured (null for a new one), and whether its start tag was
  // its own.
  struct Open {
    const Element* measured;
    bool kept;
  };
  // Holds one entry for each ancestor whose end tag is still to be written, the innermost last.
  std::vector<Open> open;
  // Writes the start of `node`; for an element, what its end tag needs.
  const auto start = [&](const pugi::xml_node& node) -> Open {
    switch (node.type()) {
      case pugi::node_element: {
        const auto found = elements_.find(node.internal_object());
        const Element* measured = found == elements_.end() ? nullptr : &found->second;
        if (KeptTag(node, measured)) {
          out->append(text, measured->begin, measured->tagEnd - measured->begin);
          return {measured, true};
        }
        *out += '<';
        *out += node.name();
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
          const Attribute* same = nullptr;
          // The old attribute is looked for at any position, so one that moved keeps its own text.
          // When b becomes 3 in <a b="1"  c='2'>, b is composed anew while c keeps its two spaces
          // and single quotes.
          for (std::size_t i = 0; measured != nullptr && i < measured->attributeCount; ++i) {
            const Attribute& old = attributes_[measured->firstAttribute + i];
            if (old.name == a.name() && old.value == a.value()) same = &old;
          }
          if (same != nullptr) {
            out->append(text, same->begin, same->end - same->begin);
          } else {
            *out += ' ';
            *out += a.name();
            *out += "=\"";
            *out += a.value();
            *out += '"';
          }
        }
        *out += node.first_child() ? ">" : "/>";
        return {measured, false};
      }
      // Values are written as the tree holds them, with no escaping, so text put into the tree
      // must already be escaped. The same goes for the attribute values above.
      case pugi::node_pcdata:
        *out += node.value();
        break;
      case pugi::node_cdata:
        *out += "<![CDATA[";
        *out += node.value();
        *out += "]]>";
        break;
      case pugi::node_comment:
        *out += "<!--";
        *out += node.value();
        *out += "-->";
        break;
      case pugi::node_pi: {
        const auto found = instructions_.find(node.internal_object());
        // A measured instruction is copied whole from the text; the value its node has now is not
        // looked at.
        if (found != instructions_.end()) {
          out->append(text, found->second.first, found->second.second - found->second.first);
          break;
        }
        *out += "<?";
        *out += node.name();
        if (*node.value() != 0) *out += ' ';
        *out += node.value();
        *out += "?>";
        break;
      }
      default:
        break;
    }
    return {nullptr, false};
  };
  // Writes the end of the element `node`, whose start was written as `was`.
  const auto finish = [&](const pugi::xml_node& node, const Open& was) {
    if (!node.first_child()) {
      // Empty: "/>" was written, or the kept start tag wants its end tag.
      if (was.kept && !was.measured->empty) {
        out->append(text, was.measured->closeBegin, was.measured->end - was.measured->closeBegin);
      }
      return;
    }
    // An end tag can be kept even when the start tag was not, as long as the name is the same. An
    // element that was empty in the text has no end tag to copy, so it gets a new one.
    if (was.measured != nullptr && !was.measured->empty && was.measured->name == node.name()) {
      out->append(text, was.measured->closeBegin, was.measured->end - was.measured->closeBegin);
      return;
    }
    *out += "</";
    *out += node.name();
    *out += '>';
  };
  pugi::xml_node node = root;
  while (true) {
    const Open was = start(node);
    if (node.type() == pugi::node_element && node.first_child()) {
      open.push_back(was);
      node = node.first_child();
      continue;
    }
    if (node.type() == pugi::node_element) finish(node, was);
    // Climbs while the node is the last of its siblings, closing each parent with the entry its
    // start left on the stack. Stopping at the root keeps the root's own siblings out of the
    // output.
    while (node != root && !node.next_sibling()) {
      node = node.parent();
      finish(node, open.back());
      open.pop_back();
    }
    if (node == root) return;
    node = node.next_sibling();
  }
}

}  // namespace veld
