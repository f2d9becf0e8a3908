#include "formats/annotation_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include <tinyxml.h>

#include "formats/number_text.h"
#include "model/region_types.h"
#include "model/coordinate_range.h"
#include "model/file_bytes.h"
#include "model/quoted_text.h"

namespace veld {
namespace {

bool HasTag(const TiXmlElement& element, const char* tag) {
  return std::strcmp(element.Value(), tag) == 0;
}

// An element without a text node as its first child (an empty element such
// as <regionID></regionID>, one holding only blanks, or one that begins with
// a comment or an element) reads as the empty text, so every text field of a
// record always holds a string.
std::string TextOf(const TiXmlElement& element) {
  const char* text = element.GetText();
  return text != nullptr ? text : "";
}

std::string Where(const TiXmlElement& element, int linesBefore) {
  return QuoteForMessage(element.Value()) + " on line " +
         std::to_string(linesBefore + element.Row());
}

bool IsRegionElement(const TiXmlElement& element) {
  for (const char* regionClass : kRegionClasses) {
    if (HasTag(element, regionClass)) return true;
  }
  return false;
}

// The polygon dialect marks deleted objects by its second element ("deleted"
// in real files); only objects whose text there is exactly "0" are live. An
// object without a second element says nothing about it and is skipped.
bool IsLiveObject(const TiXmlElement& object) {
  const TiXmlElement* first = object.FirstChildElement();
  const TiXmlElement* second = first != nullptr ? first->NextSiblingElement() : nullptr;
  return second != nullptr && TextOf(*second) == "0";
}

bool HasChild(const TiXmlElement& element, const char* tag) {
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (HasTag(*child, tag)) return true;
  }
  return false;
}

// The four corners, clockwise from (xmin, ymin), of the "box" of a "segm"
// mask; false when it lacks one of its numbers or one is no number.
bool ReadMaskBox(const TiXmlElement& box, std::vector<cv::Point>* corners) {
  const char* const tags[4] = {"xmin", "ymin", "xmax", "ymax"};
  int values[4];
  bool found[4] = {false, false, false, false};
  for (const TiXmlElement* child = box.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    for (int i = 0; i < 4; ++i) {
      if (!HasTag(*child, tags[i])) continue;
      found[i] = ParseCoordinate(TextOf(*child), &values[i]).ok();
    }
  }
  if (!(found[0] && found[1] && found[2] && found[3])) return false;
  const int xmin = values[0], ymin = values[1], xmax = values[2], ymax = values[3];
  *corners = {{xmin, ymin}, {xmax, ymin}, {xmax, ymax}, {xmin, ymax}};
  return true;
}

// Whether text[begin, end) is one to eight digits alone, with `*value` the
// number they make: a number that ParseCoordinate reads as such, taken
// without its rules for signs, blanks and fractions (most numbers of most
// files are such).
bool PlainDigits(std::string_view text, std::size_t begin, std::size_t end, int* value) {
  if (end <= begin || end - begin > 8) return false;
  int number = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  *value = number;
  return true;
}

// One element inside the root of the tool's own dialect.
Status ReadOwnElement(const TiXmlElement& element, int linesBefore, ImageAnnotation* annotation,
                      RegionsLeftOut* leftOut) {
  if (HasTag(element, "imageName")) {
    annotation->imageName = TextOf(element);
  } else if (HasTag(element, "imageWidth")) {
    annotation->imageWidth = TextOf(element);
  } else if (HasTag(element, "imageHeight")) {
    annotation->imageHeight = TextOf(element);
  } else if (IsRegionElement(element)) {
    // The tag (the region class) is not kept: a save derives it anew from
    // the type name.
    Region region;
    const Status status = ReadRegionElement(element, &region, linesBefore);
    if (!status.ok()) return status;
    if (region.regionPoints.empty()) ++leftOut->withoutPoints;
    annotation->regions.push_back(std::move(region));
  }
  return Status::Ok();
}

// One element inside the root of the polygon dialect.
Status ReadPolygonElement(const TiXmlElement& element, int linesBefore,
                          ImageAnnotation* annotation, RegionsLeftOut* leftOut) {
  if (HasTag(element, "filename")) {
    annotation->imageName = TextOf(element);
  } else if (HasTag(element, "imagesize")) {
    // Rows (the height) come first in this dialect. A size element missing
    // from "imagesize" leaves that field as it was.
    const TiXmlElement* height = element.FirstChildElement();
    const TiXmlElement* width = height != nullptr ? height->NextSiblingElement() : nullptr;
    if (height != nullptr) annotation->imageHeight = TextOf(*height);
    if (width != nullptr) annotation->imageWidth = TextOf(*width);
  } else if (HasTag(element, "object") && !IsLiveObject(element)) {
    ++leftOut->markedDeleted;
  } else if (HasTag(element, "object")) {
    Region region;
    const Status status = ReadObjectElement(element, &region, linesBefore);
    if (!status.ok()) return status;
    if (region.regionPoints.empty()) {
      ++(HasChild(element, "segm") ? leftOut->maskOnly : leftOut->withoutPoints);
    }
    annotation->regions.push_back(std::move(region));
  }
  return Status::Ok();
}

// The dialect whose first element inside the root is `first`; kNone for
// neither.
AnnotationDialect DialectOf(const TiXmlElement& first) {
  if (HasTag(first, "filename")) return AnnotationDialect::kPolygon;
  if (HasTag(first, "imageName")) return AnnotationDialect::kOwn;
  return AnnotationDialect::kNone;
}

// A UTF-16 file, with or without a byte-order mark, begins with bytes that
// TinyXML takes for no XML at all: a byte of the mark, or a zero byte
// beside the first '<'.
bool LooksLikeUtf16(const std::string& bytes) {
  const std::string_view start = std::string_view(bytes).substr(0, 2);
  using namespace std::string_view_literals;
  return start == "\xFF\xFE"sv || start == "\xFE\xFF"sv || start == "<\0"sv || start == "\0<"sv;
}

// A document type declaration with declarations of its own inside ends, for
// TinyXML, at the first '>' among them; TinyXML then finds no node in the
// rest and stops there, before the root.
bool HasDocumentType(const TiXmlDocument& document) {
  for (const TiXmlNode* node = document.FirstChild(); node != nullptr;
       node = node->NextSibling()) {
    if (node->ToUnknown() != nullptr && std::strncmp(node->Value(), "!DOCTYPE", 8) == 0) {
      return true;
    }
  }
  return false;
}

std::string WhyNoRoot(const TiXmlDocument& document, bool utf16) {
  if (utf16) return "UTF-16 is not supported: save the file as UTF-8";
  if (HasDocumentType(document)) {
    return "document type declarations (<!DOCTYPE ...>) are not supported: the file holds one, "
           "and no root element could be read after it";
  }
  // TinyXML says "document empty" also for a file of plain text with no tag.
  if (document.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
    return "the file is empty or holds no XML element";
  }
  if (document.Error()) {
    return "the file is not well-formed XML (" + std::string(document.ErrorDesc()) + ")";
  }
  return "the file holds no root element";
}

std::string WhyNotWellFormed(const TiXmlDocument& document) {
  std::string reason = "the file is not well-formed XML (" + std::string(document.ErrorDesc());
  // TinyXML knows the line of some faults only; an unknown one counts as 0.
  if (document.ErrorRow() > 0) reason += " on line " + std::to_string(document.ErrorRow());
  return reason + "); only what stands before the fault was read";
}


ReadOutcome Refused(std::string reason, bool noRootElement = false) {
  ReadOutcome outcome;
  outcome.reason = std::move(reason);
  outcome.noRootElement = noRootElement;
  return outcome;
}

// The bytes of a file, parsed into `stream`, as ReadXmlDialects and
// XmlDialectOf both take them.
Status ParseDocument(std::string bytes, RootElementStream* stream, bool* utf16) {
  *utf16 = LooksLikeUtf16(bytes);
  return stream->Parse(std::move(bytes));
}

}  // namespace

ReadOutcome ReadXmlDialects(std::string bytes) {
  // The file's elements are read one region at a time: the tree of a whole
  // file of a million regions would take gigabytes.
  RootElementStream stream;
  bool utf16 = false;
  const Status loaded = ParseDocument(std::move(bytes), &stream, &utf16);
  if (!loaded.ok()) return Refused(loaded.reason());

  const TiXmlDocument& document = stream.document();
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr) return Refused(WhyNoRoot(document, utf16), true);

  ReadOutcome outcome;
  const Status read = stream.ForEachElementInRoot(
      [&](const TiXmlElement& element, int linesBefore) {
        if (outcome.dialect == AnnotationDialect::kNone) {
          outcome.dialect = DialectOf(element);
          if (outcome.dialect == AnnotationDialect::kNone) {
            std::string reason =
                "the file is of neither annotation dialect: its first element inside the root "
                "is " + QuoteForMessage(element.Value()) + ", not \"imageName\" or \"filename\"";
            if (document.Error()) reason += "; " + WhyNotWellFormed(document);
            return Status::Error(std::move(reason));
          }
        }
        return outcome.dialect == AnnotationDialect::kOwn
                   ? ReadOwnElement(element, linesBefore, &outcome.annotation, &outcome.leftOut)
                   : ReadPolygonElement(element, linesBefore, &outcome.annotation,
                                        &outcome.leftOut);
      });
  if (!read.ok()) return Refused(read.reason());
  if (outcome.dialect == AnnotationDialect::kNone) {
    std::string reason = "the root element " + QuoteForMessage(root->Value()) + " holds no elements";
    if (document.Error()) reason += "; " + WhyNotWellFormed(document);
    return Refused(std::move(reason));
  }
  // A truncated or damaged file still has the tree up to its fault; that part
  // is given, but the caller learns that the file was not read whole.
  if (document.Error()) {
    outcome.result = ReadResult::kReadInPart;
    outcome.reason = WhyNotWellFormed(document);
  } else {
    outcome.result = ReadResult::kRead;
  }
  return outcome;
}

Status ReadRegionElement(const TiXmlElement& element, Region* region, int linesBefore) {
  Region read;
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (HasTag(*child, "regionType")) {
      read.regionType = TextOf(*child);
    } else if (HasTag(*child, "regionID")) {
      read.regionID = TextOf(*child);
    } else if (HasTag(*child, "regionCoordinate")) {
      std::vector<cv::Point> points;
      const char* const text = child->GetText();
      const Status status =
          ParseCoordinateList(text != nullptr ? std::string_view(text) : std::string_view(), &points);
      if (!status.ok()) {
        return Status::Error("the region " + Where(element, linesBefore) + ", its " +
                             Where(*child, linesBefore) + ": " + status.reason());
      }
      read.regionPoints = std::move(points);
    }
  }
  // Moved, not copied: copying every region's texts and points showed in the
  // profile of reading a file of 10,000 regions.
  *region = std::move(read);
  return Status::Ok();
}

Status ReadObjectElement(const TiXmlElement& object, Region* region, int linesBefore) {
  Region read;
  std::vector<cv::Point> maskBox;
  for (const TiXmlElement* child = object.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (HasTag(*child, "segm")) {
      for (const TiXmlElement* box = child->FirstChildElement(); box != nullptr;
           box = box->NextSiblingElement()) {
        if (HasTag(*box, "box")) ReadMaskBox(*box, &maskBox);
      }
    } else if (HasTag(*child, "name")) {
      read.regionType = TextOf(*child);
    } else if (HasTag(*child, "id")) {
      read.regionID = TextOf(*child);
    } else if (HasTag(*child, "polygon")) {
      for (const TiXmlElement* pt = child->FirstChildElement(); pt != nullptr;
           pt = pt->NextSiblingElement()) {
        if (!HasTag(*pt, "pt")) continue;  // such as "username"
        cv::Point point;
        const Status status = ReadPolygonPoint(*pt, &point, linesBefore);
        if (!status.ok()) {
          return Status::Error("the " + Where(object, linesBefore) + ", its " + status.reason());
        }
        read.regionPoints.push_back(point);
      }
    }
  }
  // The mask itself is an image of its own, which the tool cannot read; its
  // box is the region's extent.
  if (read.regionPoints.empty()) read.regionPoints = std::move(maskBox);
  *region = std::move(read);
  return Status::Ok();
}

Status ParseCoordinateList(std::string_view text, std::vector<cv::Point>* points) {
  std::vector<cv::Point> read;
  if (text.empty()) {
    points->clear();
    return Status::Ok();
  }
  // A comma that ends the text ends the last number; no empty one follows it.
  const std::size_t end = text.back() == ',' ? text.size() - 1 : text.size();
  // Room for the pairs at once (growing the list point by point cost three
  // allocations for a box), but never for more than a polygon's worth
  // before they are read: a text of commas alone fails at its first number.
  constexpr std::size_t kPairsAtOnce = 64;
  read.reserve(std::min<std::size_t>(
      kPairsAtOnce,
      (static_cast<std::size_t>(std::count(text.begin(), text.begin() + end, ',')) + 1) / 2));
  // The first number of a pair waits here; a plain pair of ints, because a
  // vector for it cost two allocations per region.
  int pending[2] = {0, 0};
  std::size_t pendingCount = 0;
  for (std::size_t begin = 0; begin <= end;) {
    // The numbers are short: a plain loop, not a library call for each.
    std::size_t comma = begin;
    while (comma < end && text[comma] != ',') ++comma;
    int value = 0;
    const Status status = PlainDigits(text, begin, comma, &value)
                              ? Status::Ok()
                              : ParseCoordinate(text.substr(begin, comma - begin), &value);
    if (!status.ok()) {
      return Status::Error("number " + std::to_string(2 * read.size() + pendingCount + 1) +
                           " of the coordinate list: " + status.reason());
    }
    pending[pendingCount++] = value;
    if (pendingCount == 2) {
      read.emplace_back(pending[0], pending[1]);
      pendingCount = 0;
    }
    begin = comma + 1;
  }
  *points = std::move(read);
  return Status::Ok();
}

Status ReadPolygonPoint(const TiXmlElement& pt, cv::Point* point, int linesBefore) {
  const TiXmlElement* xElement = pt.FirstChildElement();
  if (xElement == nullptr) return Status::Error(Where(pt, linesBefore) + " has no element for x, so no number");
  const TiXmlElement* yElement = xElement->NextSiblingElement();
  if (yElement == nullptr) return Status::Error(Where(pt, linesBefore) + " has no element for y, so no number");
  int x = 0;
  int y = 0;
  Status status = ParseCoordinate(TextOf(*xElement), &x);
  if (status.ok()) status = ParseCoordinate(TextOf(*yElement), &y);
  if (!status.ok()) return Status::Error(Where(pt, linesBefore) + ": " + status.reason());
  *point = cv::Point(x, y);
  return Status::Ok();
}

AnnotationDialect XmlDialectOf(std::string bytes) {
  RootElementStream stream;
  bool utf16 = false;
  if (!ParseDocument(std::move(bytes), &stream, &utf16).ok()) return AnnotationDialect::kNone;
  AnnotationDialect dialect = AnnotationDialect::kNone;
  // Only the first element counts; a failure is how the stream is stopped.
  stream.ForEachElementInRoot([&dialect](const TiXmlElement& first, int) {
    dialect = DialectOf(first);
    return Status::Error("the first element is all that counts");
  });
  return dialect;
}

bool IsOwnDialectFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, kMaxAnnotationFileBytes, &bytes).ok()) return false;
  return XmlDialectOf(std::move(bytes)) == AnnotationDialect::kOwn;
}

}  // namespace veld
