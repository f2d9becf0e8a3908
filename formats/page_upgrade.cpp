/*
 * Rewrites the tree of a parsed page-content document in place until its elements, attributes and
 * child order fit the 2019 vocabulary, and reads the version its root declares. One Upgrader walks
 * the tree in document order, a parent before its children: a visit corrects the element's own
 * values, then its attributes, then takes out or sorts its children, and the walk goes on into
 * what is left. Helpers may append new children at the end, since a later sorting step puts them
 * in place. The steps share changed_, which becomes the result, and a tally of what found no
 * place. Values are read expanded and set escaped, or copied raw when they only move.
 */
#include "formats/page_upgrade.h"

#include <algorithm>
#include <map>
#include <vector>

#include "formats/number_text.h"
#include "formats/page_2019_vocabulary.h"
#include "formats/page_types.h"
#include "formats/xml_references.h"
#include "model/quoted_text.h"

namespace veld {

namespace {

constexpr std::string_view kNamespaceHost = "schema.primaresearch.org/PAGE/gts/pagecontent/";
// Its length, ten characters, is also how much text after the host is taken as a version.
constexpr std::string_view kVersion2019 = "2019-07-15";

// The attributes of a text style, which 2019 keeps in "TextStyle" only.
constexpr std::string_view kTextStyleOf = "TextStyle";

// The scripts of the schemas before 2019 by name; 2019 names them by code
// and name.
std::string ScriptOf2019(const std::string& name) {
  static const char* const kScripts[][2] = {
      {"Latin", "Latn - Latin"},
      {"Arabic", "Arab - Arabic"},
      {"Cyrillic", "Cyrl - Cyrillic"},
      {"Greek", "Grek - Greek"},
      {"Hebrew", "Hebr - Hebrew"},
      {"Devanagari", "Deva - Devanagari (Nagari)"},
      {"Syriac", "Syrc - Syriac"},
      {"Armenian", "Armn - Armenian"},
      {"Georgian", "Geor - Georgian (Mkhedruli)"},
      {"Thai", "Thai - Thai"},
      {"Japanese", "Jpan - Japanese"},
      {"Korean", "Kore - Korean (alias for Hangul + Han)"},
  };
  // A name already in the 2019 form, or "other", comes back as it is, so a second upgrade changes
  // nothing.
  if (name.find(" - ") != std::string::npos || name == "other") return name;
  for (const auto& script : kScripts) {
    if (name == script[0]) return script[1];
  }
  // A script the table lacks, an empty name included, cannot be kept by name and becomes "other".
  return "other";
}

// `value` with each page-content namespace in it, of whatever version and
// with "http://" or "https://", made the 2019 one.
std::string With2019Namespaces(std::string value) {
  // A schema location can hold the namespace twice, once as the name and once inside the file's
  // address, so the search goes on after each hit.
  for (std::size_t at = value.find(kNamespaceHost); at != std::string::npos;
       at = value.find(kNamespaceHost, at + 1)) {
    const std::size_t date = at + kNamespaceHost.size();
    // Only the ten characters of the date are exchanged, and what follows them, such as a file
    // name, stays. A value that ends before a whole date is left alone.
    if (value.size() - date >= kVersion2019.size()) value.replace(date, 10, kVersion2019);
    if (at >= 8 && value.compare(at - 8, 8, "https://") == 0) {
      value.replace(at - 8, 8, "http://");
      // The text before the hit is now one character shorter, so the position moves back with it
      // and the next search starts just behind this hit.
      --at;
    }
  }
  return value;
}

// Document order from `node`, without recursion; null past `root`.
pugi::xml_node Next(pugi::xml_node node, const pugi::xml_node& root) {
  if (node.first_child()) return node.first_child();
  while (node && node != root && !node.next_sibling()) node = node.parent();
  // The climb stops at the root, so the walk does not run on into what stands beside it, such as a
  // trash element.
  if (!node || node == root) return pugi::xml_node();
  return node.next_sibling();
}

// A raw text of the document as the raw value of a new attribute, which is
// written between double quotes.
std::string RawAttributeValue(std::string_view raw) {
  // Ampersands pass unchanged: the raw text already holds its references, and escaping them again
  // would change what it says. A double quote can occur because the source may be element text or
  // a value written between single quotes.
  std::string value;
  for (const char c : raw) {
    if (c == '"') {
      value += "&quot;";
    } else if (c == '<') {
      value += "&lt;";
    } else {
      value += c;
    }
  }
  return value;
}

// Holds the state of a single upgrade: the document is kept by reference and must outlive it, and
// Unplaced has something to tell only after Run.
class Upgrader {
 public:
  Upgrader(const PageDocument& document, pugi::xml_node trash, std::string now)
      : document_(document),
        trash_(trash),
        prefix_(PagePrefix(document.xml())),
        now_(std::move(now)) {}

  bool Run();
  std::string Unplaced() const;

 private:
  std::string Name(std::string_view local) const {
    return prefix_.empty() ? std::string(local) : prefix_ + ":" + std::string(local);
  }
  void Set(pugi::xml_node element, const char* attribute, const std::string& value) {
    // An attribute that exists is overwritten where it stands, so the order of the attributes is
    // kept.
    pugi::xml_attribute a = element.attribute(attribute);
    if (!a) a = element.append_attribute(attribute);
    a.set_value(EscapedAttributeValue(value).c_str());
    changed_ = true;
  }
  pugi::xml_node Child(pugi::xml_node parent, std::string_view local) {
    // Reuses the first child of that name whatever its prefix. A new one goes to the end, and
    // Children has to run on the parent afterwards to bring it into the schema's order.
    if (pugi::xml_node child = ChildByLocalName(parent, local)) return child;
    changed_ = true;
    return parent.append_child(Name(local).c_str());
  }
  void Discard(pugi::xml_node node) {
    // Moved, not destroyed, so handles to the node stay valid. pugixml moves nodes only within one
    // document, so the trash must be an element of the same document, outside the root.
    trash_.append_move(node);
    changed_ = true;
  }
  void Unplace(const std::string& what) { ++unplaced_[what]; }

  void Namespaces(pugi::xml_node element);
  void Scripts(pugi::xml_node element);
  void TableCell(pugi::xml_node cell);
  void PointElements(pugi::xml_node coords);
  void Attributes(pugi::xml_node element, const Page2019Element& vocabulary);
  void UserAttribute(pugi::xml_node element, const std::string& name, const char* raw);
  void Children(pugi::xml_node element, const Page2019Element& vocabulary);
  void Metadata(pugi::xml_node metadata);

  const PageDocument& document_;
  pugi::xml_node trash_;
  std::string prefix_;
  std::string now_;
  bool changed_ = false;
  std::map<std::string, int> unplaced_;
};

void Upgrader::Namespaces(pugi::xml_node element) {
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    const std::string_view name = attribute.name();
    if (name != "xmlns" && name.rfind("xmlns:", 0) != 0 && name != "xsi:schemaLocation") continue;
    const std::string before = document_.Value(attribute);
    const std::string after = With2019Namespaces(before);
    // Written only when the text differs, so that a document already of 2019 is not reported as
    // changed.
    if (after != before) {
      attribute.set_value(EscapedAttributeValue(after).c_str());
      changed_ = true;
    }
  }
}

void Upgrader::Scripts(pugi::xml_node element) {
  for (const char* name : {"primaryScript", "secondaryScript"}) {
    if (!element.attribute(name)) continue;
    const std::string script = document_.Value(element, name);
    if (ScriptOf2019(script) != script) Set(element, name, ScriptOf2019(script));
  }
}

// A cell of the table extension some exporters write: row, col, rowSpan,
// colSpan and the indices of its corner points, inside its table region.
void Upgrader::TableCell(pugi::xml_node cell) {
  // Renamed at once, so that Children finds the slot of a text region for it. The walk reaches the
  // cell later under its new name, and Attributes and Children then treat what it still holds.
  cell.set_name(Name("TextRegion").c_str());
  changed_ = true;
  pugi::xml_node roles = Child(cell, "Roles");
  pugi::xml_node role = roles.append_child(Name("TableCellRole").c_str());
  const std::pair<const char*, const char*> kept[] = {
      {"row", "rowIndex"}, {"col", "columnIndex"}, {"rowSpan", "rowSpan"}, {"colSpan", "colSpan"}};
  for (const auto& [from, to] : kept) {
    const pugi::xml_attribute attribute = cell.attribute(from);
    const std::string value = attribute ? document_.Value(attribute) : std::string();
    // A missing row or column is written as index "0", while a missing span is left out. A cell
    // with only col="2" gets rowIndex "0" and columnIndex "2".
    if (!attribute && std::string_view(to).find("Index") == std::string_view::npos) continue;
    role.append_attribute(to).set_value(
        EscapedAttributeValue(value.empty() ? std::string("0") : value).c_str());
    // Taken off here, or Attributes would later meet the old name on the text region and could
    // store it a second time.
    if (attribute) cell.remove_attribute(attribute);
  }
  if (pugi::xml_node corners = ChildByLocalName(cell, "CornerPts")) {
    UserAttribute(cell, "CornerPts", corners.text().get());
    Discard(corners);
  }
}

void Upgrader::PointElements(pugi::xml_node coords) {
  std::vector<cv::Point> points;
  for (pugi::xml_node child = coords.first_child(); child;) {
    // Read before the child can be moved to the trash, where its next sibling would be another
    // one. The loops over attributes and children below do the same.
    const pugi::xml_node next = child.next_sibling();
    if (child.type() == pugi::node_element && LocalName(child) == "Point") {
      cv::Point point;
      // A number that is none was refused when the file was read.
      ParseCoordinate(document_.Value(child, "x"), &point.x);
      ParseCoordinate(document_.Value(child, "y"), &point.y);
      // A point (-3, 12) is kept as (0, 12).
      points.push_back({std::max(point.x, 0), std::max(point.y, 0)});
      Discard(child);
    }
    child = next;
  }
  // Without "Point" children there is nothing to convert, and a "points" attribute and the content
  // stay untouched.
  if (points.empty()) return;
  while (coords.first_child()) Discard(coords.first_child());  // the blanks between them
  if (points.size() == 1) points.push_back(points.front());
  // A "points" attribute the file already has wins over the listed points, which are gone from the
  // tree either way.
  if (!coords.attribute("points")) Set(coords, "points", FormatPagePoints(points));
}

void Upgrader::UserAttribute(pugi::xml_node element, const std::string& name, const char* raw) {
  // One "UserDefined" collects all of an element's leftovers, those the file had itself included;
  // each call adds one more entry.
  pugi::xml_node defined = Child(element, "UserDefined");
  pugi::xml_node attribute = defined.append_child(Name("UserAttribute").c_str());
  attribute.append_attribute("name").set_value(EscapedAttributeValue(name).c_str());
  attribute.append_attribute("type").set_value("xsd:string");
  // The raw text as the file wrote it, references and all: the same document.
  attribute.append_attribute("value").set_value(RawAttributeValue(raw).c_str());
  changed_ = true;
}

void Upgrader::Attributes(pugi::xml_node element, const Page2019Element& vocabulary) {
  const Page2019Element* style = FindPage2019Element(kTextStyleOf);
  // A slot of zero or more means the vocabulary has that child, so the element may be given one.
  const bool hasStyle = Page2019Slot(vocabulary, kTextStyleOf) >= 0;
  const bool hasUserDefined = Page2019Slot(vocabulary, "UserDefined") >= 0;
  for (pugi::xml_attribute attribute = element.first_attribute(); attribute;) {
    const pugi::xml_attribute next = attribute.next_attribute();
    const std::string name = attribute.name();
    if (!Page2019Allows(vocabulary, name)) {
      // The text style is tried before "UserDefined", so a value 2019 still has a place for keeps
      // its meaning instead of becoming a user attribute.
      if (hasStyle && Page2019Allows(*style, name)) {
        pugi::xml_node textStyle = Child(element, kTextStyleOf);
        // A value the "TextStyle" already states takes precedence over the one on the element.
        if (!textStyle.attribute(name.c_str())) {
          textStyle.append_attribute(name.c_str())
              .set_value(RawAttributeValue(attribute.value()).c_str());
        }
      } else if (hasUserDefined) {
        UserAttribute(element, name, attribute.value());
      } else {
        Unplace("attribute " + QuoteForMessage(name) + " of " +
                QuoteForMessage(std::string(LocalName(element))));
      }
      element.remove_attribute(attribute);
      changed_ = true;
    }
    attribute = next;
  }
}

void Upgrader::Children(pugi::xml_node element, const Page2019Element& vocabulary) {
  struct Placed {
    int slot;
    pugi::xml_node node;
  };
  std::vector<Placed> placed;
  // An empty first slot marks an element that takes no child elements, so each one found in it is
  // taken out.
  const bool textOnly = vocabulary.slots[0].empty();
  for (pugi::xml_node child = element.first_child(); child;) {
    const pugi::xml_node next = child.next_sibling();
    if (child.type() == pugi::node_element) {
      if (LocalName(child) == "TableCell" && LocalName(element) == "TableRegion") {
        TableCell(child);
      }
      // Read after TableCell, which may just have changed the name.
      const std::string_view local = LocalName(child);
      const int slot = textOnly ? -1 : Page2019Slot(vocabulary, local);
      if (slot < 0) {
        Unplace("element " + QuoteForMessage(std::string(local)) + " in " +
                QuoteForMessage(std::string(LocalName(element))));
        Discard(child);
      } else {
        placed.push_back({slot, child});
      }
    }
    child = next;
  }
  const bool ordered = std::is_sorted(placed.begin(), placed.end(),
                                      [](const Placed& a, const Placed& b) {
                                        return a.slot < b.slot;
                                      });
  // An element in order is not touched, which keeps its blanks in place and changed_ as it was. An
  // empty list counts as sorted, so front() below has an element.
  if (ordered) return;
  // Stable, so that children sharing a slot, such as the regions of a page, keep the order the
  // file gave them.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.slot < b.slot; });
  // Each after the one before it; the first where the first element stood.
  pugi::xml_node first;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) {
      first = child;
      break;
    }
  }
  if (first != placed.front().node) element.insert_move_before(placed.front().node, first);
  for (std::size_t i = 1; i < placed.size(); ++i) {
    // Slots 2, 0, 1 show the moves: 0 goes before 2, then 1 after 0, then 2 after 1. Blanks and
    // comments are not moved along.
    element.insert_move_after(placed[i].node, placed[i - 1].node);
  }
  changed_ = true;
}

void Upgrader::Metadata(pugi::xml_node metadata) {
  for (const char* name : {"Creator", "Created", "LastChange"}) {
    if (ChildByLocalName(metadata, name)) continue;
    pugi::xml_node added = Child(metadata, name);
    // The creator is not known here, so that element stays empty; the two times get now_. An
    // element that is present is kept, even without text.
    if (std::string_view(name) != "Creator") {
      added.append_child(pugi::node_pcdata).set_value(EscapedText(now_).c_str());
    }
  }
}

bool Upgrader::Run() {
  pugi::xml_node root = document_.root();
  // Made before the walk starts, so that the loop visits it like one from the file and Metadata
  // fills it.
  if (!ChildByLocalName(root, "Metadata")) {
    root.prepend_child(Name("Metadata").c_str());
    changed_ = true;
  }
  for (pugi::xml_node node = root; node;) {
    if (node.type() != pugi::node_element) {
      node = Next(node, root);
      continue;
    }
    Namespaces(node);
    Scripts(node);
    const std::string local(LocalName(node));
    const Page2019Element* vocabulary = FindPage2019Element(LocalName(node));
    if (vocabulary == nullptr) {
      // Only the root can be one the schema does not have: every other
      // element was kept by its parent's vocabulary.
      node = Next(node, root);
      continue;
    }
    // Has to come before Children, which would take out a "Point" the vocabulary lacks before its
    // numbers were read.
    if (local == "Coords" || local == "Baseline") PointElements(node);
    if (local == "Metadata") Metadata(node);
    // Comes before Children, because it may append a "TextStyle" or "UserDefined" that still has
    // to be sorted in.
    Attributes(node, *vocabulary);
    Children(node, *vocabulary);
    // Asked for only now, since the visit may have removed, added or reordered the children the
    // walk goes down into.
    node = Next(node, root);
  }
  return changed_;
}

std::string Upgrader::Unplaced() const {
  std::string line;
  // The map gives the entries sorted by text, attributes before elements, and a count is added
  // only for what occurred more than once.
  for (const auto& [what, count] : unplaced_) {
    line += (line.empty() ? "no place in 2019 PAGE for " : ", ") + what;
    if (count > 1) line += " (" + std::to_string(count) + ")";
  }
  return line;
}

}  // namespace

std::string PageSchemaVersion(const PageDocument& document) {
  const pugi::xml_node root = document.root();
  const std::string_view name = root.name();
  const std::size_t colon = name.find(':');
  // The namespace is declared under the root's own prefix: a root "pc:PcGts" is looked up by
  // "xmlns:pc", one without a prefix by "xmlns".
  const std::string declaration =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
  const std::string value = document.Value(root, declaration.c_str());
  const std::size_t at = value.find(kNamespaceHost);
  if (at == std::string::npos) return "";
  return value.substr(at + kNamespaceHost.size(), kVersion2019.size());
}

bool WritesPointElements(const std::string& version) {
  // Compared as text, which works because versions start with the year: "2010-03-19" sorts before
  // "2013", while "2013-07-15" is longer than "2013" and sorts after it. An empty version would
  // sort first, hence the check.
  return !version.empty() && version < "2013";
}

bool UpgradePageTo2019(const PageDocument& document, pugi::xml_node trash,
                       const std::string& now, std::string* unplaced) {
  Upgrader upgrader(document, trash, now);
  const bool changed = upgrader.Run();
  // Overwritten on every call, also with "" when everything found a place; a caller that does not
  // want the line passes null.
  if (unplaced != nullptr) *unplaced = upgrader.Unplaced();
  return changed;
}

}  // namespace veld
