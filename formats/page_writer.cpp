#include "formats/page_writer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

#include "formats/annotation_reader.h"
#include "formats/annotation_writer.h"
#include "formats/number_text.h"
#include "formats/kept_layout.h"
#include "formats/page_document.h"
#include "formats/page_reading_order.h"
#include "formats/page_types.h"
#include "formats/page_upgrade.h"
#include "formats/xml_chars.h"
#include "formats/xml_references.h"
#include "model/file_bytes.h"
#include "model/quoted_text.h"

namespace veld {

namespace {

constexpr const char kSchemaInstance[] = "http://www.w3.org/2001/XMLSchema-instance";

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return text;
}

// The schema's polygons: two points at least, none negative.
std::string SchemaPoints(std::vector<cv::Point> points) {
  for (cv::Point& point : points) {
    point.x = std::max(point.x, 0);
    point.y = std::max(point.y, 0);
  }
  if (points.size() == 1) points.push_back(points.front());
  return FormatPagePoints(points);
}

// Names new elements with the prefix the document uses.
struct Namer {
  std::string prefix;
  std::string operator()(const std::string& local) const {
    return prefix.empty() ? local : prefix + ":" + local;
  }
};

// Ids used in the document, and new ones that are not.
class IdPool {
 public:
  // The ids in `root` of `document`; a new document has none.
  IdPool(const PageDocument* document, const pugi::xml_node& root) {
    if (document == nullptr) return;
    for (pugi::xml_node node = root; node; node = Next(node, root)) {
      if (const pugi::xml_attribute id = node.attribute("id")) used_.insert(document->Value(id));
    }
  }
  bool Taken(const std::string& id) const { return used_.count(id) > 0; }
  std::string New(std::size_t position) {
    std::string id = "r" + std::to_string(position);
    for (int more = 1; used_.count(id) > 0; ++more) {
      id = "r" + std::to_string(position) + "_" + std::to_string(more);
    }
    used_.insert(id);
    return id;
  }
  // Document order, without recursion.
  static pugi::xml_node Next(pugi::xml_node node, const pugi::xml_node& root) {
    if (node.first_child()) return node.first_child();
    while (node && node != root && !node.next_sibling()) node = node.parent();
    if (!node || node == root) return pugi::xml_node();
    return node.next_sibling();
  }

 private:
  std::set<std::string> used_;
};

// Takes `node` out of the tree into `trash`, an element outside the root
// that is never written. Nothing is freed while the document is edited (a
// new node cannot take a removed one's memory, which the layout knows by
// it), and no subtree is destroyed node by node (pugixml does that by
// recursion, one level of the stack per level of the tree).
void Discard(pugi::xml_node trash, pugi::xml_node node) { trash.append_move(node); }

bool IsBlankText(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata &&
         std::string_view(node.value()).find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Discards `node` and the blanks before it, so that no empty line is left
// where it stood.
void DiscardWithIndent(pugi::xml_node trash, pugi::xml_node node) {
  const pugi::xml_node before = node.previous_sibling();
  if (before && IsBlankText(before)) Discard(trash, before);
  Discard(trash, node);
}

// A new child element `name` of `parent` after its last element, indented as
// that one is; at the end when the parent holds no blanks to indent by.
pugi::xml_node AppendIndented(pugi::xml_node parent, const std::string& name) {
  const pugi::xml_node last = parent.last_child();
  if (!last || !IsBlankText(last)) return parent.append_child(name.c_str());
  pugi::xml_node element = parent.insert_child_before(name.c_str(), last);
  pugi::xml_node before = element.previous_sibling();
  while (before && before.type() != pugi::node_element) before = before.previous_sibling();
  const pugi::xml_node indent = before ? before.previous_sibling() : pugi::xml_node();
  // The line end and the blanks of the file's own lines (CR LF stays CR LF).
  const std::string blanks = indent && IsBlankText(indent) ? indent.value() : last.value();
  parent.insert_child_before(pugi::node_pcdata, element).set_value(blanks.c_str());
  return element;
}

// The writer's side of the document: what it edits and how. Values read are
// expanded and values set escaped, since the tree holds the file's text.
struct Editing {
  const PageDocument* document;  // null for a new one
  pugi::xml_node trash;
  Namer name;
  // The document is of a version before 2013, which writes polygons as
  // "Point" elements: kept so when it keeps its version.
  bool pointElements = false;

  std::string Value(const pugi::xml_node& element, const char* attribute) const {
    return document != nullptr ? document->Value(element, attribute)
                               : element.attribute(attribute).value();
  }
  void Set(pugi::xml_node element, const char* attribute, const std::string& value) const {
    pugi::xml_attribute a = element.attribute(attribute);
    if (!a) a = element.append_attribute(attribute);
    a.set_value(EscapedAttributeValue(value).c_str());
  }
  void SetOrRemove(pugi::xml_node element, const char* attribute, const std::string& value) const {
    if (value.empty()) {
      if (pugi::xml_attribute a = element.attribute(attribute)) element.remove_attribute(a);
      return;
    }
    Set(element, attribute, value);
  }
  void SetText(pugi::xml_node element, const std::string& text) const {
    while (element.first_child()) Discard(trash, element.first_child());
    element.append_child(pugi::node_pcdata).set_value(EscapedText(text).c_str());
  }
};

void SetCoords(const Editing& edit, pugi::xml_node region, const std::vector<cv::Point>& points) {
  pugi::xml_node coords = ChildByLocalName(region, "Coords");
  if (!coords) {
    // After any AlternativeImage, where the schema has it.
    pugi::xml_node after;
    for (pugi::xml_node child = region.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element && LocalName(child) == "AlternativeImage")
        after = child;
    }
    coords = after ? region.insert_child_after(edit.name("Coords").c_str(), after)
                   : region.prepend_child(edit.name("Coords").c_str());
  }
  while (pugi::xml_node point = ChildByLocalName(coords, "Point")) {
    DiscardWithIndent(edit.trash, point);
  }
  // Blanks left alone between the tags of an emptied Coords.
  if (!coords.first_child().next_sibling() && IsBlankText(coords.first_child())) {
    Discard(edit.trash, coords.first_child());
  }
  if (edit.pointElements) {
    if (pugi::xml_attribute a = coords.attribute("points")) coords.remove_attribute(a);
    std::vector<cv::Point> kept = points;
    for (cv::Point& point : kept) point = {std::max(point.x, 0), std::max(point.y, 0)};
    if (kept.size() == 1) kept.push_back(kept.front());
    for (const cv::Point& point : kept) {
      pugi::xml_node element = coords.append_child(edit.name("Point").c_str());
      element.append_attribute("x").set_value(std::to_string(point.x).c_str());
      element.append_attribute("y").set_value(std::to_string(point.y).c_str());
    }
    return;
  }
  if (!coords.attribute("points")) coords.prepend_attribute("points");
  edit.Set(coords, "points", SchemaPoints(points));
}

// The children and attributes every kind of region has; the others belong to
// one kind (text lines to a text region, a grid to a table).
bool IsCommonChild(std::string_view local) {
  return local == "AlternativeImage" || local == "Coords" || local == "UserDefined" ||
         local == "Labels" || local == "Roles" || IsPageRegionElement(local);
}
bool IsCommonAttribute(std::string_view name) {
  return name == "id" || name == "custom" || name == "comments" || name == "continuation";
}

// Whether `element`'s child `child` goes when the element becomes a `kind`.
bool DroppedByRetype(const pugi::xml_node& element, const PageKind& kind,
                     const pugi::xml_node& child) {
  return LocalName(element) != kind.element && child.type() == pugi::node_element &&
         !IsCommonChild(LocalName(child));
}

void Retype(const Editing& edit, pugi::xml_node region, const std::string& typeName) {
  const PageKind kind = PageKindOf(typeName);
  if (LocalName(region) != kind.element) {
    for (pugi::xml_node child = region.first_child(); child;) {
      const pugi::xml_node next = child.next_sibling();
      if (DroppedByRetype(region, kind, child)) DiscardWithIndent(edit.trash, child);
      child = next;
    }
    region.set_name(edit.name(kind.element).c_str());
    for (pugi::xml_attribute attribute = region.first_attribute(); attribute;) {
      const pugi::xml_attribute next = attribute.next_attribute();
      if (!IsCommonAttribute(attribute.name())) region.remove_attribute(attribute);
      attribute = next;
    }
  }
  if (kind.type != edit.Value(region, "type")) edit.SetOrRemove(region, "type", kind.type);
  const std::string custom = edit.Value(region, "custom");
  const std::string structure = StructureTypeOf(custom);
  // A structure type that states another type would contradict the new one.
  const bool carriesType =
      kind.element == "UnknownRegion" || kind.element == "CustomRegion" || !structure.empty();
  if (!kind.structure.empty() || carriesType) {
    const std::string changed = WithStructureType(custom, kind.structure);
    if (changed != custom) edit.SetOrRemove(region, "custom", changed);
  }
}

pugi::xml_node AddRegion(const Editing& edit, pugi::xml_node page, const Region& region,
                         const std::string& id) {
  const PageKind kind = PageKindOf(region.regionType);
  pugi::xml_node element = AppendIndented(page, edit.name(kind.element));
  edit.Set(element, "id", id);
  if (!kind.type.empty()) edit.Set(element, "type", kind.type);
  if (!kind.structure.empty()) edit.Set(element, "custom", WithStructureType("", kind.structure));
  SetCoords(edit, element, region.regionPoints);
  return element;
}

bool HoldsMember(const pugi::xml_node& node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && IsGroupMember(LocalName(child))) return true;
  }
  return false;
}

// Drops every reference to the ids of `gone`, a relation that loses one, and
// the groups, layers and lists left without members, nested ones with them.
// One walk of the tree, without recursion: each element is looked at once
// all inside it has been, so that a group emptied by the references dropped
// inside it is dropped in the same walk, however deep the groups nest.
void DropReferences(const Editing& edit, pugi::xml_node root, const std::set<std::string>& gone) {
  const auto refersToGone = [&](const pugi::xml_node& element) {
    const pugi::xml_attribute ref = element.attribute("regionRef");
    return ref && gone.count(edit.document->Value(ref)) > 0;
  };
  // Down the first children; then each node after all inside it.
  const auto deepestFirst = [](pugi::xml_node node) {
    while (node.first_child()) node = node.first_child();
    return node;
  };
  pugi::xml_node node = deepestFirst(root);
  while (node && node != root) {
    const pugi::xml_node next =
        node.next_sibling() ? deepestFirst(node.next_sibling()) : node.parent();
    if (node.type() == pugi::node_element) {
      const std::string_view local = LocalName(node);
      // What names a region gone goes (a group of a table's cells with the
      // table); in a relation, the whole relation.
      bool drop = LocalName(node.parent()) != "Relation" && refersToGone(node);
      if (local == "Relation") {
        for (pugi::xml_node child = node.first_child(); child && !drop;
             child = child.next_sibling()) {
          drop = child.type() == pugi::node_element && refersToGone(child);
        }
      } else if (IsGroupOrList(local)) {
        drop = drop || !HoldsMember(node);
      }
      // Before the walk goes on: the node's blanks are behind it.
      if (drop) DiscardWithIndent(edit.trash, node);
    }
    node = next;
  }
}

// Makes the reading order of `page` the one of `wanted` (by the positions
// of the regions whose ids `regionIds` gives): untouched when it is that
// already (references to regions gone were dropped with them), new
// references at the end of its top level when the order only grew there,
// else a "ReadingOrder" written anew in the place of the old one. Whether
// the document changed.
bool EditReadingOrder(const Editing& edit, pugi::xml_node page, const ReadingOrder& wanted,
                      const std::vector<std::string>& regionIds, IdPool* ids) {
  if (wanted.empty()) return false;  // the regions' order: nothing stated
  // Both orders by the ids' numbers in one table.
  std::unordered_map<std::string, int> numbers;
  std::vector<std::string> names;
  const auto number = [&](const std::string& id) {
    const auto [found, added] = numbers.emplace(id, static_cast<int>(names.size()));
    if (added) names.push_back(id);
    return found->second;
  };
  std::vector<bool> written;
  for (const std::string& id : regionIds) {
    const int n = number(id);
    if (static_cast<std::size_t>(n) >= written.size()) written.resize(n + 1, false);
    written[n] = true;
  }
  // An order of other regions than these can only name those it has.
  ReadingOrder clean = wanted;
  const int count = static_cast<int>(regionIds.size());
  DropFromReadingOrder(&clean, [count](int position) { return position < 0 || position >= count; });
  ReadingOrder want = clean;
  for (ReadingOrderGroup& group : want.groups) {
    for (ReadingOrderMember& member : group.members) {
      if (!member.group) member.index = number(regionIds[member.index]);
    }
  }
  ReadingOrder file = ReadPageReadingOrder(*edit.document, page, number);
  // What the file names that is no region written (an id of none, a region
  // without points) is not what the order is compared by.
  DropFromReadingOrder(&file, [&written](int n) {
    return static_cast<std::size_t>(n) >= written.size() || !written[n];
  });
  std::vector<int> appended;
  const ReadingOrderEdit change = EditOfReadingOrder(file, want, &appended);
  if (change == ReadingOrderEdit::kNone) return false;
  pugi::xml_node element = PageReadingOrderElement(page);
  if (change == ReadingOrderEdit::kAppend) {
    pugi::xml_node top;
    for (pugi::xml_node child = element.first_child(); child && !top;
         child = child.next_sibling()) {
      const std::string_view local = LocalName(child);
      if (local == "OrderedGroup" || local == "UnorderedGroup") top = child;
    }
    const bool ordered = LocalName(top) == "OrderedGroup";
    // After the largest index the group holds: files number with gaps.
    int place = 0;
    for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element || !IsGroupMember(LocalName(child))) continue;
      int index = 0;
      if (ParseCoordinate(edit.Value(child, "index"), &index).ok()) {
        place = std::max(place, index + 1);
      } else {
        ++place;
      }
    }
    for (const int n : appended) {
      pugi::xml_node ref =
          AppendIndented(top, edit.name(ordered ? "RegionRefIndexed" : "RegionRef"));
      if (ordered) edit.Set(ref, "index", std::to_string(place++));
      edit.Set(ref, "regionRef", names[n]);
    }
    return true;
  }
  // Written anew where the schema has it: after the page's alternative
  // images, border and print space, before all else.
  if (element) DiscardWithIndent(edit.trash, element);
  pugi::xml_node after;
  for (pugi::xml_node child = page.first_child(); child; child = child.next_sibling()) {
    const std::string_view local = LocalName(child);
    if (local == "AlternativeImage" || local == "Border" || local == "PrintSpace") after = child;
  }
  pugi::xml_node made = BuildPageReadingOrder(
      page, clean, [&regionIds](int position) { return regionIds[position]; },
      [&edit](const char* local) { return edit.name(local); },
      [ids](const std::string& id) { return ids->Taken(id); });
  if (after) {
    page.insert_move_after(made, after);
  } else {
    page.prepend_move(made);
  }
  return true;
}

void StampLastChange(const Editing& edit, pugi::xml_node root, const std::string& now) {
  pugi::xml_node metadata = ChildByLocalName(root, "Metadata");
  if (!metadata) return;
  pugi::xml_node last = ChildByLocalName(metadata, "LastChange");
  if (!last) {
    const pugi::xml_node created = ChildByLocalName(metadata, "Created");
    last = created ? metadata.insert_child_after(edit.name("LastChange").c_str(), created)
                   : metadata.append_child(edit.name("LastChange").c_str());
  }
  edit.SetText(last, now);
}

// Collects pugixml's output in a string, without the copies of a stream.
class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string* text) : text_(text) {}
  void write(const void* data, std::size_t size) override {
    text_->append(static_cast<const char*>(data), size);
  }

 private:
  std::string* text_;
};

Status BuildNew(const ImageAnnotation& annotation, const PageWriteOptions& options,
                const std::string& now, std::string* text) {
  long long wholeWidth = 0;
  long long wholeHeight = 0;
  Status status = ParseWholeImageSize(annotation.imageWidth, &wholeWidth);
  if (status.ok()) status = ParseWholeImageSize(annotation.imageHeight, &wholeHeight);
  if (!status.ok()) return status;
  // The values are set escaped, as in an edited document, and printed as
  // they are set.
  pugi::xml_document document;
  const Editing edit{nullptr, pugi::xml_node(), Namer{}};
  pugi::xml_node root = document.append_child("PcGts");
  edit.Set(root, "xmlns", kPage2019Namespace);
  edit.Set(root, "xmlns:xsi", kSchemaInstance);
  edit.Set(root, "xsi:schemaLocation",
           std::string(kPage2019Namespace) + " " + kPage2019Namespace + "/pagecontent.xsd");
  pugi::xml_node metadata = root.append_child("Metadata");
  const auto textElement = [&metadata](const char* name, const std::string& value) {
    metadata.append_child(name)
        .append_child(pugi::node_pcdata)
        .set_value(EscapedText(value).c_str());
  };
  textElement("Creator", options.creator);
  textElement("Created", now);
  textElement("LastChange", now);
  pugi::xml_node page = root.append_child("Page");
  edit.Set(page, "imageFilename", annotation.imageName);
  edit.Set(page, "imageWidth", std::to_string(wholeWidth));
  edit.Set(page, "imageHeight", std::to_string(wholeHeight));
  IdPool ids(nullptr, root);
  if (!annotation.readingOrder.empty() &&
      annotation.readingOrderRegions == annotation.regions.size()) {
    BuildPageReadingOrder(
        page, annotation.readingOrder, [](int position) { return "r" + std::to_string(position); },
        [](const char* local) { return std::string(local); },
        [](const std::string& id) { return id.rfind('r', 0) == 0; });
  }
  for (std::size_t i = 0; i < annotation.regions.size(); ++i) {
    AddRegion(edit, page, annotation.regions[i], ids.New(i));
  }
  text->assign("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  StringWriter writer(text);
  document.save(writer, "  ",
                pugi::format_indent | pugi::format_no_declaration | pugi::format_no_escapes,
                pugi::encoding_utf8);
  return Status::Ok();
}

Status EditBase(const ImageAnnotation& annotation, const std::string& base,
                const PageWriteOptions& options, const std::string& now, std::string* text) {
  // The document as it was read: what became of its file since does not
  // matter here (the save onto that file asks about it first).
  const std::string* kept = nullptr;
  for (const Region& region : annotation.regions) {
    if (region.pageSource != nullptr && region.pageSource->IsFrom(base) &&
        region.pageSource->bytes != nullptr) {
      kept = region.pageSource->bytes.get();
      break;
    }
  }
  if (kept == nullptr) {
    return Status::Error("the regions came from " + QuoteForMessage(base) +
                         ", whose document is not held");
  }
  PageDocument document;
  Status status = document.Parse(*kept);
  if (!status.ok()) return status;
  const pugi::xml_node root = document.root();
  const pugi::xml_node page = document.page();
  KeptLayout layout;
  status = layout.Measure(root, document.text());
  if (!status.ok()) return status;
  const Editing edit{&document, document.xml().append_child("discarded"),
                     Namer{PagePrefix(document.xml())},
                     !options.upgradeTo2019 && WritesPointElements(PageSchemaVersion(document))};
  const std::vector<pugi::xml_node> elements = PageRegionElements(page);

  std::vector<const Region*> held(elements.size(), nullptr);
  std::vector<const Region*> added;
  for (const Region& region : annotation.regions) {
    const PageSource* source = region.pageSource.get();
    const bool fromBase = source != nullptr && source->IsFrom(base) && source->element >= 0 &&
                          static_cast<std::size_t>(source->element) < elements.size() &&
                          held[source->element] == nullptr;
    if (fromBase) {
      held[source->element] = &region;
    } else {
      added.push_back(&region);
    }
  }
  bool edited = false;
  std::vector<bool> removed(elements.size(), false);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const pugi::xml_node element = elements[i];
    std::vector<cv::Point> points;
    ReadPagePoints(document, element, &points);  // read before, so it reads now
    if (held[i] == nullptr) {
      removed[i] = !points.empty();
      continue;
    }
    if (held[i]->regionPoints != points) {
      SetCoords(edit, element, held[i]->regionPoints);
      edited = true;
    }
    const std::string type = PageTypeName(LocalName(element), document.Value(element, "type"),
                                          document.Value(element, "custom"));
    if (held[i]->regionType != type) {
      Retype(edit, element, held[i]->regionType);
      edited = true;
    }
  }
  // Innermost first: a removed region hands the regions kept inside it to
  // its parent, in its place, before it goes.
  std::set<std::string> gone;
  for (std::size_t i = elements.size(); i-- > 0;) {
    if (!removed[i]) continue;
    pugi::xml_node element = elements[i];
    for (pugi::xml_node child = element.first_child(); child;) {
      const pugi::xml_node next = child.next_sibling();
      if (child.type() == pugi::node_element && IsPageRegionElement(LocalName(child))) {
        element.parent().insert_move_before(child, element);
      }
      child = next;
    }
    for (pugi::xml_node node = element; node; node = IdPool::Next(node, element)) {
      if (const pugi::xml_attribute id = node.attribute("id")) gone.insert(document.Value(id));
    }
    DiscardWithIndent(edit.trash, element);
    edited = true;
  }
  if (!gone.empty()) DropReferences(edit, root, gone);
  // The id of each region of the annotation, in the file as written.
  std::vector<std::string> regionIds(annotation.regions.size());
  const auto at = [&annotation](const Region* region) {
    return static_cast<std::size_t>(region - annotation.regions.data());
  };
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (held[i] != nullptr) regionIds[at(held[i])] = document.Value(elements[i], "id");
  }
  IdPool ids(&document, root);
  if (!added.empty()) {
    for (std::size_t i = 0; i < added.size(); ++i) {
      const std::string id = ids.New(elements.size() + i);
      AddRegion(edit, page, *added[i], id);
      regionIds[at(added[i])] = id;
    }
    edited = true;
  }
  if (annotation.readingOrderRegions == annotation.regions.size() &&
      EditReadingOrder(edit, page, annotation.readingOrder, regionIds, &ids)) {
    edited = true;
  }
  if (options.upgradeTo2019) {
    std::string unplaced;
    if (UpgradePageTo2019(document, edit.trash, now, &unplaced)) edited = true;
    if (options.unplaced != nullptr) *options.unplaced = unplaced;
  }
  // A save without an edit leaves the file as it was, LastChange too.
  if (edited) StampLastChange(edit, root, now);
  // The bytes before the root element and after it as the file has them
  // (the declaration, its line end, comments): the edits are all inside it.
  const std::string& source = document.text();
  const auto [rootBegin, rootEnd] = layout.Extent(root);
  std::string written;
  // About the size it had: the text grows without being copied again.
  written.reserve(source.size() + source.size() / 8 + 4096);
  written.assign(source, 0, rootBegin);
  layout.Write(root, &written);
  written.append(source, rootEnd, std::string::npos);
  *text = document.InFileEncoding(std::move(written));
  return Status::Ok();
}

// Ok when XML can hold every text of the annotation and the options that
// the document is written with: the image name of a new document, the
// metadata, and each region's type. Region ids are not written: new regions
// get ids of their own.
Status CheckPageTexts(const ImageAnnotation& annotation, const PageWriteOptions& options,
                      bool newDocument) {
  Status status = CheckXmlValue(options.creator, "the creator");
  if (status.ok()) status = CheckXmlValue(options.now, "the time of the change");
  if (status.ok() && newDocument) status = CheckXmlValue(annotation.imageName, "the image name");
  if (!status.ok()) return status;
  for (std::size_t i = 0; i < annotation.regions.size(); ++i) {
    const std::string& type = annotation.regions[i].regionType;
    const std::size_t at = FirstUnwritableInType(type);
    if (at < type.size()) {
      return XmlValueError(type, at,
                           "the type of " + RegionForMessage(i, annotation.regions[i].regionID));
    }
  }
  return Status::Ok();
}

}  // namespace

std::string PageBaseFile(const ImageAnnotation& annotation) {
  for (const Region& region : annotation.regions) {
    if (region.pageSource != nullptr && region.pageSource->file != nullptr &&
        !region.pageSource->file->empty()) {
      return *region.pageSource->file;
    }
  }
  return "";
}

PageRetypeDrop WhatRetypeDrops(const Region& region, const std::string& typeName) {
  PageRetypeDrop drop;
  const PageSource* source = region.pageSource.get();
  if (source == nullptr || source->bytes == nullptr || source->element < 0) return drop;
  PageDocument document;
  if (!document.Parse(*source->bytes).ok()) return drop;
  const std::vector<pugi::xml_node> elements = PageRegionElements(document.page());
  if (static_cast<std::size_t>(source->element) >= elements.size()) return drop;
  const pugi::xml_node element = elements[source->element];
  const PageKind kind = PageKindOf(typeName);
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (!DroppedByRetype(element, kind, child)) continue;
    for (pugi::xml_node node = child; node; node = IdPool::Next(node, child)) {
      if (node.type() != pugi::node_element) continue;
      const std::string_view local = LocalName(node);
      drop.textLines += local == "TextLine";
      drop.words += local == "Word";
      drop.text = drop.text || local == "TextEquiv";
    }
  }
  return drop;
}

Status BuildPageXml(const ImageAnnotation& annotation, const PageWriteOptions& options,
                    std::string* text) {
  const std::string now = options.now.empty() ? UtcNow() : options.now;
  const std::string base = PageBaseFile(annotation);
  const Status texts = CheckPageTexts(annotation, options, base.empty());
  if (!texts.ok()) return texts;
  if (base.empty()) return BuildNew(annotation, options, now, text);
  Status status = EditBase(annotation, base, options, now, text);
  // The base document holds what its file held, which the reader took as
  // pugixml does, also characters XML cannot hold: they must not be
  // written back.
  if (status.ok()) status = CheckWrittenXml(*text);
  if (!status.ok()) text->clear();
  return status;
}

Status WritePageXml(const ImageAnnotation& annotation, const std::string& path,
                    const PageWriteOptions& options, const ReplaceOptions& replace) {
  std::string text;
  const Status built = BuildPageXml(annotation, options, &text);
  if (!built.ok()) return built;
  return WriteBytesReplacing(path, text, replace);
}

}  // namespace veld
