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
  const auto base = reinterpret_cast<std::uintptr_t>(at) - static_cast<std::uintptr_t>(offset);
  const auto p = reinterpret_cast<std::uintptr_t>(pointer);
  return p < base ? npos : static_cast<std::size_t>(p - base);
}

// The offset in the text of `node`'s name (an element, a processing
// instruction) or value (the others); npos when it is not in the buffer.
std::size_t NodeOffset(const pugi::xml_node& node) {
  const std::ptrdiff_t offset = node.offset_debug();
  return offset < 0 ? npos : static_cast<std::size_t>(offset);
}

}  // namespace

Status KeptLayout::Measure(const pugi::xml_node& root, const std::string& text) {
  text_ = &text;
  elements_.clear();
  instructions_.clear();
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
        const std::size_t end = at == npos || at < 2 ? npos : text.find("?>", at);
        measured = end != npos;
        if (measured) instructions_[node.internal_object()] = {at - 2, end + 2};
      } else {
        measured = EndOf(node) != npos;
      }
      if (!measured || node == root) break;
      if (node.next_sibling()) {
        node = node.next_sibling();
        break;
      }
    }
    if (measured && node == root) return Status::Ok();
  }
  elements_.clear();
  instructions_.clear();
  return Status::Error("the document's nodes are not where its text has them");
}

bool KeptLayout::MeasureStart(const pugi::xml_node& node) {
  const std::string& text = *text_;
  const std::size_t at = NodeOffset(node);
  const std::size_t nameLength = std::strlen(node.name());
  if (at == npos || at == 0 || at + nameLength > text.size() || text[at - 1] != '<' ||
      text.compare(at, nameLength, node.name()) != 0) {
    return false;
  }
  Element element;
  element.name = std::string_view(text).substr(at, nameLength);
  element.begin = at - 1;
  std::size_t last = at + nameLength;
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
    if ((quote != '"' && quote != '\'') || text[value + valueSize] != quote ||
        text.compare(name, nameSize, a.name()) != 0) {
      return false;
    }
    element.attributes.push_back(Attribute{std::string_view(text).substr(name, nameSize),
                                           std::string_view(text).substr(value, valueSize), last,
                                           value + valueSize + 1});
    last = value + valueSize + 1;
  }
  while (last < text.size() && IsBlank(text[last])) ++last;
  if (text.compare(last, 2, "/>") == 0) {
    element.empty = true;
    element.tagEnd = last + 2;
  } else if (last < text.size() && text[last] == '>') {
    element.tagEnd = last + 1;
  } else {
    return false;
  }
  elements_[node.internal_object()] = std::move(element);
  return true;
}

bool KeptLayout::MeasureEnd(const pugi::xml_node& node) {
  const std::string& text = *text_;
  Element& element = elements_[node.internal_object()];
  if (element.empty) {
    element.closeBegin = element.end = element.tagEnd;
    return !node.first_child();
  }
  const pugi::xml_node last = node.last_child();
  const std::size_t close = last ? EndOf(last) : element.tagEnd;
  if (close == npos || text.compare(close, 2, "</") != 0 ||
      text.compare(close + 2, element.name.size(), element.name) != 0) {
    return false;
  }
  const std::size_t end = text.find('>', close);
  if (end == npos) return false;
  element.closeBegin = close;
  element.end = end + 1;
  return true;
}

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

const KeptLayout::Element* KeptLayout::KeptTag(const pugi::xml_node& node) const {
  const auto found = elements_.find(node.internal_object());
  if (found == elements_.end()) return nullptr;
  const Element& element = found->second;
  if (element.name != node.name() || (element.empty && node.first_child())) return nullptr;
  std::size_t i = 0;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++i) {
    if (i >= element.attributes.size() || element.attributes[i].name != a.name() ||
        element.attributes[i].value != a.value()) {
      return nullptr;
    }
  }
  return i == element.attributes.size() ? &element : nullptr;
}

std::pair<std::size_t, std::size_t> KeptLayout::Extent(const pugi::xml_node& element) const {
  const auto found = elements_.find(element.internal_object());
  if (found == elements_.end()) return {npos, npos};
  return {found->second.begin, found->second.end};
}

void KeptLayout::Write(const pugi::xml_node& root, std::string* out) const {
  const std::string& text = *text_;
  const auto open = [&](const pugi::xml_node& node) {
    switch (node.type()) {
      case pugi::node_element: {
        if (const Element* kept = KeptTag(node)) {
          out->append(text, kept->begin, kept->tagEnd - kept->begin);
          return;
        }
        const auto measured = elements_.find(node.internal_object());
        *out += '<';
        *out += node.name();
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
          const Attribute* same = nullptr;
          if (measured != elements_.end()) {
            for (const Attribute& old : measured->second.attributes) {
              if (old.name == a.name() && old.value == a.value()) same = &old;
            }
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
        return;
      }
      case pugi::node_pcdata: *out += node.value(); return;
      case pugi::node_cdata: *out += "<![CDATA["; *out += node.value(); *out += "]]>"; return;
      case pugi::node_comment: *out += "<!--"; *out += node.value(); *out += "-->"; return;
      case pugi::node_pi: {
        const auto found = instructions_.find(node.internal_object());
        if (found != instructions_.end()) {
          out->append(text, found->second.first, found->second.second - found->second.first);
          return;
        }
        *out += "<?";
        *out += node.name();
        if (*node.value() != 0) *out += ' ';
        *out += node.value();
        *out += "?>";
        return;
      }
      default: return;
    }
  };
  const auto close = [&](const pugi::xml_node& node) {
    if (node.type() != pugi::node_element) return;
    const Element* kept = KeptTag(node);
    if (!node.first_child()) {
      // Empty: "/>" was written, or the kept start tag wants its end tag.
      if (kept != nullptr && !kept->empty) {
        out->append(text, kept->closeBegin, kept->end - kept->closeBegin);
      }
      return;
    }
    const auto measured = elements_.find(node.internal_object());
    if (measured != elements_.end() && !measured->second.empty &&
        measured->second.name == node.name()) {
      out->append(text, measured->second.closeBegin,
                  measured->second.end - measured->second.closeBegin);
      return;
    }
    *out += "</";
    *out += node.name();
    *out += '>';
  };
  pugi::xml_node node = root;
  while (true) {
    open(node);
    if (node.type() == pugi::node_element && node.first_child()) {
      node = node.first_child();
      continue;
    }
    close(node);
    while (node != root && !node.next_sibling()) {
      node = node.parent();
      close(node);
    }
    if (node == root) return;
    node = node.next_sibling();
  }
}

}  // namespace veld
