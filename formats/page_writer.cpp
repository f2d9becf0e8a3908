#include "formats/page_writer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <set>
#include <vector>

#include "formats/annotation_reader.h"
#include "formats/annotation_writer.h"
#include "formats/number_text.h"
#include "formats/page_document.h"
#include "formats/page_types.h"
#include "formats/xml_chars.h"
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
  explicit IdPool(const pugi::xml_node& root) {
    for (pugi::xml_node node = root; node; node = Next(node, root)) {
      if (const pugi::xml_attribute id = node.attribute("id")) used_.insert(id.value());
    }
  }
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

void SetCoords(pugi::xml_node region, const std::vector<cv::Point>& points, const Namer& name) {
  pugi::xml_node coords = ChildByLocalName(region, "Coords");
  if (!coords) {
    // After any AlternativeImage, where the schema has it.
    pugi::xml_node after;
    for (pugi::xml_node child = region.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element && LocalName(child) == "AlternativeImage")
        after = child;
    }
    coords = after ? region.insert_child_after(name("Coords").c_str(), after)
                   : region.prepend_child(name("Coords").c_str());
  }
  while (pugi::xml_node point = ChildByLocalName(coords, "Point")) coords.remove_child(point);
  pugi::xml_attribute attribute = coords.attribute("points");
  if (!attribute) attribute = coords.prepend_attribute("points");
  attribute.set_value(SchemaPoints(points).c_str());
}

void SetOrRemove(pugi::xml_node element, const char* name, const std::string& value) {
  pugi::xml_attribute attribute = element.attribute(name);
  if (value.empty()) {
    if (attribute) element.remove_attribute(attribute);
    return;
  }
  if (!attribute) attribute = element.append_attribute(name);
  attribute.set_value(value.c_str());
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

void Retype(pugi::xml_node region, const std::string& typeName, const Namer& name) {
  const PageKind kind = PageKindOf(typeName);
  if (LocalName(region) != kind.element) {
    region.set_name(name(kind.element).c_str());
    for (pugi::xml_node child = region.first_child(); child;) {
      const pugi::xml_node next = child.next_sibling();
      if (child.type() == pugi::node_element && !IsCommonChild(LocalName(child))) {
        region.remove_child(child);
      }
      child = next;
    }
    for (pugi::xml_attribute attribute = region.first_attribute(); attribute;) {
      const pugi::xml_attribute next = attribute.next_attribute();
      if (!IsCommonAttribute(attribute.name())) region.remove_attribute(attribute);
      attribute = next;
    }
  }
  SetOrRemove(region, "type", kind.type);
  const std::string custom = region.attribute("custom").value();
  const std::string structure = StructureTypeOf(custom);
  const bool carriesType = kind.element == "UnknownRegion" || kind.element == "CustomRegion" ||
                           structure == "title" || structure == "subtitle";
  if (!kind.structure.empty() || carriesType) {
    SetOrRemove(region, "custom", WithStructureType(custom, kind.structure));
  }
}

pugi::xml_node AddRegion(pugi::xml_node page, const Region& region, const std::string& id,
                         const Namer& name) {
  const PageKind kind = PageKindOf(region.regionType);
  pugi::xml_node element = page.append_child(name(kind.element).c_str());
  element.append_attribute("id").set_value(id.c_str());
  if (!kind.type.empty()) element.append_attribute("type").set_value(kind.type.c_str());
  if (!kind.structure.empty()) {
    element.append_attribute("custom").set_value(WithStructureType("", kind.structure).c_str());
  }
  SetCoords(element, region.regionPoints, name);
  return element;
}

void SetText(pugi::xml_node element, const std::string& text) {
  while (element.first_child()) element.remove_child(element.first_child());
  element.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// Removes `node` and the white space before it, so that no empty line is
// left where it stood.
void RemoveWithIndent(pugi::xml_node node) {
  const pugi::xml_node before = node.previous_sibling();
  if (before && before.type() == pugi::node_pcdata &&
      std::string_view(before.value()).find_first_not_of(" \t\r\n") == std::string_view::npos) {
    node.parent().remove_child(before);
  }
  node.parent().remove_child(node);
}

bool IsGroupOrList(std::string_view local) {
  return local == "OrderedGroup" || local == "UnorderedGroup" || local == "OrderedGroupIndexed" ||
         local == "UnorderedGroupIndexed" || local == "ReadingOrder" || local == "Layer" ||
         local == "Layers" || local == "Relations";
}

bool HoldsMember(const pugi::xml_node& node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = LocalName(child);
    if (local == "RegionRef" || local == "RegionRefIndexed" || local == "Relation" ||
        IsGroupOrList(local)) {
      return true;
    }
  }
  return false;
}

// Drops every reference to the ids of `gone`, a relation that loses one, and
// then the groups, layers and lists left without members.
void DropReferences(pugi::xml_node root, const std::set<std::string>& gone) {
  std::vector<pugi::xml_node> refs;
  for (pugi::xml_node node = root; node; node = IdPool::Next(node, root)) {
    if (node.type() != pugi::node_element) continue;
    const pugi::xml_attribute ref = node.attribute("regionRef");
    if (ref && gone.count(ref.value()) > 0) refs.push_back(node);
  }
  for (pugi::xml_node ref : refs) {
    pugi::xml_node parent = ref.parent();
    if (LocalName(parent) == "Relation") {
      if (parent.parent()) RemoveWithIndent(parent);
    } else {
      RemoveWithIndent(ref);
    }
  }
  for (bool removed = true; removed;) {
    removed = false;
    for (pugi::xml_node node = root; node; node = IdPool::Next(node, root)) {
      if (node.type() == pugi::node_element && IsGroupOrList(LocalName(node)) &&
          !HoldsMember(node)) {
        RemoveWithIndent(node);
        removed = true;
        break;
      }
    }
  }
}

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
  if (name.find(" - ") != std::string::npos || name == "other") return name;
  for (const auto& script : kScripts) {
    if (name == script[0]) return script[1];
  }
  return "other";
}

void Upgrade(pugi::xml_node root) {
  for (pugi::xml_node node = root; node; node = IdPool::Next(node, root)) {
    for (const char* name : {"primaryScript", "secondaryScript"}) {
      pugi::xml_attribute script = node.attribute(name);
      if (script) script.set_value(ScriptOf2019(script.value()).c_str());
    }
  }
  for (pugi::xml_attribute attribute = root.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    std::string value = attribute.value();
    const std::string stem = kPageNamespaceStem;
    bool changed = false;
    for (std::size_t at = value.find(stem); at != std::string::npos;
         at = value.find(stem, at + 1)) {
      value.replace(at + stem.size(), 10, "2019-07-15");
      changed = true;
    }
    if (changed) attribute.set_value(value.c_str());
  }
}

void StampLastChange(pugi::xml_node root, const std::string& now, const Namer& name) {
  pugi::xml_node metadata = ChildByLocalName(root, "Metadata");
  if (!metadata) return;
  pugi::xml_node last = ChildByLocalName(metadata, "LastChange");
  if (!last) {
    const pugi::xml_node created = ChildByLocalName(metadata, "Created");
    last = created ? metadata.insert_child_after(name("LastChange").c_str(), created)
                   : metadata.append_child(name("LastChange").c_str());
  }
  SetText(last, now);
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

void Print(const pugi::xml_document& document, unsigned format, std::string* text) {
  text->clear();
  StringWriter writer(text);
  document.save(writer, "  ", format, pugi::encoding_utf8);
}

Status BuildNew(const ImageAnnotation& annotation, const PageWriteOptions& options,
                const std::string& now, std::string* text) {
  long long wholeWidth = 0;
  long long wholeHeight = 0;
  Status status = ParseWholeImageSize(annotation.imageWidth, &wholeWidth);
  if (status.ok()) status = ParseWholeImageSize(annotation.imageHeight, &wholeHeight);
  if (!status.ok()) return status;
  const std::string width = std::to_string(wholeWidth);
  const std::string height = std::to_string(wholeHeight);
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("UTF-8");
  pugi::xml_node root = document.append_child("PcGts");
  root.append_attribute("xmlns").set_value(kPage2019Namespace);
  root.append_attribute("xmlns:xsi").set_value(kSchemaInstance);
  root.append_attribute("xsi:schemaLocation")
      .set_value((std::string(kPage2019Namespace) + " " + kPage2019Namespace + "/pagecontent.xsd")
                     .c_str());
  pugi::xml_node metadata = root.append_child("Metadata");
  SetText(metadata.append_child("Creator"), options.creator);
  SetText(metadata.append_child("Created"), now);
  SetText(metadata.append_child("LastChange"), now);
  pugi::xml_node page = root.append_child("Page");
  page.append_attribute("imageFilename").set_value(annotation.imageName.c_str());
  page.append_attribute("imageWidth").set_value(width.c_str());
  page.append_attribute("imageHeight").set_value(height.c_str());
  const Namer name;
  IdPool ids(root);
  for (std::size_t i = 0; i < annotation.regions.size(); ++i) {
    AddRegion(page, annotation.regions[i], ids.New(i), name);
  }
  Print(document, pugi::format_indent | pugi::format_no_declaration, text);
  return Status::Ok();
}

Status EditBase(const ImageAnnotation& annotation, const std::string& base,
                const PageWriteOptions& options, const std::string& now, std::string* text) {
  // The document as it was read: what became of its file since does not
  // matter here (the save onto that file asks about it first).
  const std::string* kept = nullptr;
  for (const Region& region : annotation.regions) {
    if (region.pageSource != nullptr && region.pageSource->file == base &&
        region.pageSource->bytes != nullptr) {
      kept = region.pageSource->bytes.get();
      break;
    }
  }
  if (kept == nullptr) {
    return Status::Error("the regions came from " + QuoteForMessage(base) +
                         ", whose document is not held");
  }
  const std::string& bytes = *kept;
  Status status;
  pugi::xml_document document;
  pugi::xml_encoding encoding = pugi::encoding_utf8;
  status = ParsePageDocument(bytes, &document, &encoding);
  if (!status.ok()) return status;
  const pugi::xml_node root = document.document_element();
  const pugi::xml_node page = PageElement(document);
  const Namer name{PagePrefix(document)};
  const std::vector<pugi::xml_node> elements = PageRegionElements(page);

  std::vector<const Region*> held(elements.size(), nullptr);
  std::vector<const Region*> added;
  for (const Region& region : annotation.regions) {
    const PageSource* source = region.pageSource.get();
    const bool fromBase = source != nullptr && source->file == base && source->element >= 0 &&
                          static_cast<std::size_t>(source->element) < elements.size() &&
                          held[source->element] == nullptr;
    if (fromBase) {
      held[source->element] = &region;
    } else {
      added.push_back(&region);
    }
  }
  std::vector<bool> removed(elements.size(), false);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const pugi::xml_node element = elements[i];
    std::vector<cv::Point> points;
    ReadPagePoints(element, &points);  // read before, so it reads now
    if (held[i] == nullptr) {
      removed[i] = !points.empty();
      continue;
    }
    if (held[i]->regionPoints != points) SetCoords(element, held[i]->regionPoints, name);
    const std::string type = PageTypeName(LocalName(element), element.attribute("type").value(),
                                          element.attribute("custom").value());
    if (held[i]->regionType != type) Retype(element, held[i]->regionType, name);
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
      if (const pugi::xml_attribute id = node.attribute("id")) gone.insert(id.value());
    }
    RemoveWithIndent(element);
  }
  if (!gone.empty()) DropReferences(root, gone);
  if (!added.empty()) {
    IdPool ids(root);
    for (std::size_t i = 0; i < added.size(); ++i) {
      AddRegion(page, *added[i], ids.New(elements.size() + i), name);
    }
  }
  if (options.upgradeTo2019) Upgrade(document.document_element());
  StampLastChange(root, now, name);
  // The bytes before the root element and the blanks after it as the file
  // has them (the declaration, its line end, comments before the root):
  // the tree holds no text outside the root. The rest in the file's own
  // encoding, which the declaration names.
  const std::size_t rootAt = RootElementOffset(bytes);
  const std::size_t last = bytes.find_last_not_of(" \t\r\n");
  // About the size it had: the text grows without being copied again.
  text->reserve(bytes.size() + bytes.size() / 8 + 4096);
  text->assign(bytes, 0, rootAt == std::string::npos ? 0 : rootAt);
  StringWriter writer(text);
  for (pugi::xml_node node = root; node; node = node.next_sibling()) {
    node.print(writer, "", pugi::format_raw, encoding);
  }
  if (last != std::string::npos) text->append(bytes, last + 1, std::string::npos);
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
    if (region.pageSource != nullptr && !region.pageSource->file.empty()) {
      return region.pageSource->file;
    }
  }
  return "";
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
                    const PageWriteOptions& options) {
  std::string text;
  const Status built = BuildPageXml(annotation, options, &text);
  if (!built.ok()) return built;
  return WriteFileReplacing(path, [&text](std::FILE* file) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
  });
}

}  // namespace veld
