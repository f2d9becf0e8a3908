#include "annotation_xml/annotation_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include <tinyxml.h>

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

std::string Where(const TiXmlElement& element) {
  return "\"" + std::string(element.Value()) + "\" on line " + std::to_string(element.Row());
}

bool IsRegionElement(const TiXmlElement& element) {
  return HasTag(element, "textRegion") || HasTag(element, "imageRegion") ||
         HasTag(element, "otherRegion") || HasTag(element, "unknown");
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

Status ReadOwnDialect(const TiXmlElement& first, ImageAnnotation* annotation,
                      RegionsLeftOut* leftOut) {
  for (const TiXmlElement* element = &first; element != nullptr;
       element = element->NextSiblingElement()) {
    if (HasTag(*element, "imageName")) {
      annotation->imageName = TextOf(*element);
    } else if (HasTag(*element, "imageWidth")) {
      annotation->imageWidth = TextOf(*element);
    } else if (HasTag(*element, "imageHeight")) {
      annotation->imageHeight = TextOf(*element);
    } else if (IsRegionElement(*element)) {
      // The tag (the region class) is not kept: a save derives it anew from
      // the type name.
      Region region;
      const Status status = ReadRegionElement(*element, &region);
      if (!status.ok()) return status;
      if (region.regionPoints.empty()) ++leftOut->withoutPoints;
      annotation->regions.push_back(std::move(region));
    }
  }
  return Status::Ok();
}

Status ReadPolygonDialect(const TiXmlElement& first, ImageAnnotation* annotation,
                          RegionsLeftOut* leftOut) {
  for (const TiXmlElement* element = &first; element != nullptr;
       element = element->NextSiblingElement()) {
    if (HasTag(*element, "filename")) {
      annotation->imageName = TextOf(*element);
    } else if (HasTag(*element, "imagesize")) {
      // Rows (the height) come first in this dialect. A size element missing
      // from "imagesize" leaves that field as it was.
      const TiXmlElement* height = element->FirstChildElement();
      const TiXmlElement* width = height != nullptr ? height->NextSiblingElement() : nullptr;
      if (height != nullptr) annotation->imageHeight = TextOf(*height);
      if (width != nullptr) annotation->imageWidth = TextOf(*width);
    } else if (HasTag(*element, "object") && !IsLiveObject(*element)) {
      ++leftOut->markedDeleted;
    } else if (HasTag(*element, "object")) {
      Region region;
      const Status status = ReadObjectElement(*element, &region);
      if (!status.ok()) return status;
      if (region.regionPoints.empty()) {
        ++(HasChild(*element, "segm") ? leftOut->maskOnly : leftOut->withoutPoints);
      }
      annotation->regions.push_back(region);
    }
  }
  return Status::Ok();
}

std::string WhyNoRoot(const TiXmlDocument& document) {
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

// The bytes of the file at `path`; on failure the errno of the failed step.
int ReadFileBytes(const std::string& path, std::string* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return errno != 0 ? errno : EIO;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
  const int error = std::ferror(file) != 0 ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(file);
  return error;
}

bool StartsWith(const std::string& text, std::size_t at, const char* prefix) {
  return text.compare(at, std::strlen(prefix), prefix) == 0;
}

bool StartsWithNoCase(const std::string& text, std::size_t at, const char* prefix) {
  for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
    if (at + i >= text.size() ||
        std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

// The position just after the first `end` at or after `at`; the end of the
// text when there is none.
std::size_t After(const std::string& text, std::size_t at, const char* end) {
  const std::size_t found = text.find(end, at);
  return found == std::string::npos ? text.size() : found + std::strlen(end);
}

// TinyXML parses and frees nested elements by recursion, one level of the
// stack per level of the tree, and has no limit of its own: a file of a
// hundred thousand nested elements overflows the stack and ends the process.
// This finds where a file would take TinyXML deeper than `limit` elements, by
// TinyXML's own rules for where each construct ends, before the file is
// handed to it. The count never falls below TinyXML's depth: where TinyXML
// would stop at a fault, counting further can only count more. Returns npos
// when the file stays within the limit, else the offset where it leaves it;
// *reason then says what was found there.
std::size_t FindExcessiveNesting(const std::string& text, int limit, std::string* reason) {
  // TinyXML reads up to the first zero byte.
  const std::size_t size = std::min(text.size(), text.find('\0'));
  int depth = 0;
  std::size_t at = 0;
  while (at < size) {
    if (text[at] != '<') {
      ++at;  // text; TinyXML's text ends only at a '<'
      continue;
    }
    const std::size_t start = at;
    const unsigned char next = at + 1 < size ? static_cast<unsigned char>(text[at + 1]) : 0;
    if (StartsWithNoCase(text, at, "<?xml")) {
      // An XML declaration ends at the first '>' outside its quoted values,
      // which this count does not follow; outside every element a miscount
      // there cannot lower the count below TinyXML's. Inside an element
      // well-formed XML has none.
      if (depth > 0) {
        *reason = "an XML declaration inside an element";
        return start;
      }
      at = After(text, at, ">");
    } else if (StartsWith(text, at, "<!--")) {
      at = After(text, at + 4, "-->");
    } else if (StartsWith(text, at, "<![CDATA[")) {
      at = After(text, at + 9, "]]>");
    } else if (next == '/') {
      depth = std::max(0, depth - 1);  // an end tag, or a fault that stops TinyXML
      at = After(text, at, ">");
    } else if (std::isalpha(next) || next == '_' || next >= 127) {
      // A start tag: quoted attribute values may hold '>' and "/>".
      at += 2;
      bool empty = false;
      while (at < size && text[at] != '>') {
        if (text[at] == '"' || text[at] == '\'') {
          const std::size_t close = text.find(text[at], at + 1);
          at = close == std::string::npos ? size : close + 1;
          continue;
        }
        empty = text[at] == '/' && at + 1 < size && text[at + 1] == '>';
        if (empty) break;
        ++at;
      }
      if (at >= size) break;
      at += empty ? 2 : 1;
      if (!empty && ++depth > limit) {
        *reason = "elements nested deeper than " + std::to_string(limit) + " levels";
        return start;
      }
    } else {
      at = After(text, at, ">");  // "<!DOCTYPE ...>", "<?...>" and the like
    }
  }
  return std::string::npos;
}

int LineOf(const std::string& text, std::size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ReadOutcome ReadAnnotationXml(const std::string& path) {
  ReadOutcome outcome;
  std::string bytes;
  errno = 0;
  const int readError = ReadFileBytes(path, &bytes);

  std::string why;
  const std::size_t tooDeep =
      readError == 0 ? FindExcessiveNesting(bytes, kMaxElementNesting, &why) : std::string::npos;
  if (tooDeep != std::string::npos) {
    outcome.status = Status::Error("the file holds " + why + " (on line " +
                                   std::to_string(LineOf(bytes, tooDeep)) +
                                   "), which no annotation file does; it was not read");
    outcome.hasAnnotation = false;
    return outcome;
  }

  TiXmlDocument document(path.c_str());
  if (readError == 0 && !bytes.empty()) {
    // TinyXML's own loading of a stream (its line-end rules included), on the
    // bytes that were checked.
    std::FILE* memory = fmemopen(bytes.data(), bytes.size(), "rb");
    if (memory == nullptr) {
      outcome.status = Status::Error(std::string("cannot read the file: ") + std::strerror(errno));
      outcome.hasAnnotation = false;
      return outcome;
    }
    document.LoadFile(memory);
    std::fclose(memory);
  } else if (readError == 0) {
    document.Parse("");  // TinyXML's verdict on an empty file
  }

  const TiXmlElement* root = document.RootElement();
  if (root == nullptr) {
    std::fputs("rooot", stdout);
    std::fflush(stdout);
    outcome.status = Status::Error(readError != 0 ? std::string("cannot open the file: ") +
                                                        std::strerror(readError)
                                                  : WhyNoRoot(document));
    return outcome;
  }

  const TiXmlElement* first = root->FirstChildElement();
  ImageAnnotation annotation;
  RegionsLeftOut leftOut;
  Status read;
  if (first != nullptr && HasTag(*first, "filename")) {
    outcome.dialect = AnnotationDialect::kPolygon;
    read = ReadPolygonDialect(*first, &annotation, &leftOut);
  } else if (first != nullptr && HasTag(*first, "imageName")) {
    outcome.dialect = AnnotationDialect::kOwn;
    read = ReadOwnDialect(*first, &annotation, &leftOut);
  } else {
    std::string reason =
        first == nullptr
            ? "the root element \"" + std::string(root->Value()) + "\" holds no elements"
            : "the file is of neither annotation dialect: its first element inside the root "
              "is \"" + std::string(first->Value()) + "\", not \"imageName\" or \"filename\"";
    if (document.Error()) reason += "; " + WhyNotWellFormed(document);
    outcome.status = Status::Error(reason);
    return outcome;
  }

  if (!read.ok()) {
    outcome.status = read;
    outcome.hasAnnotation = false;
    return outcome;
  }
  outcome.annotation = annotation;
  outcome.leftOut = leftOut;
  // A truncated or damaged file still has the tree up to its fault; that part
  // is given, but the caller learns that the file was not read whole.
  if (document.Error()) outcome.status = Status::Error(WhyNotWellFormed(document));
  return outcome;
}

Status ReadRegionElement(const TiXmlElement& element, Region* region) {
  Region read;
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (HasTag(*child, "regionType")) {
      read.regionType = TextOf(*child);
    } else if (HasTag(*child, "regionID")) {
      read.regionID = TextOf(*child);
    } else if (HasTag(*child, "regionCoordinate")) {
      std::vector<cv::Point> points;
      const Status status = ParseCoordinateList(TextOf(*child), &points);
      if (!status.ok()) return Status::Error(Where(*child) + ": " + status.reason());
      read.regionPoints = std::move(points);
    }
  }
  // Moved, not copied: copying every region's texts and points showed in the
  // profile of reading a file of 10,000 regions.
  *region = std::move(read);
  return Status::Ok();
}

Status ReadObjectElement(const TiXmlElement& object, Region* region) {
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
        const Status status = ReadPolygonPoint(*pt, &point);
        if (!status.ok()) return status;
        read.regionPoints.push_back(point);
      }
    }
  }
  // The mask itself is an image of its own, which the tool cannot read; its
  // box is the region's extent.
  if (read.regionPoints.empty()) read.regionPoints = std::move(maskBox);
  *region = read;
  return Status::Ok();
}

Status ParseCoordinateList(const std::string& text, std::vector<cv::Point>* points) {
  std::vector<cv::Point> read;
  std::string token;
  // The first number of a pair waits here; a plain pair of ints, because a
  // vector for it cost two allocations per region.
  int pending[2] = {0, 0};
  std::size_t pendingCount = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool last = i + 1 == text.size();
    if (text[i] != ',' && !last) {
      token += text[i];
      continue;
    }
    // The last character joins the last number even when it is a comma; the
    // conversion stops at it, which is what makes a trailing comma harmless.
    if (last) token += text[i];
    int value = 0;
    const Status status = ParseCoordinate(token, &value);
    if (!status.ok()) {
      return Status::Error("number " + std::to_string(2 * read.size() + pendingCount + 1) +
                           " of the coordinate list: " + status.reason());
    }
    pending[pendingCount++] = value;
    if (pendingCount == 2) {
      read.emplace_back(pending[0], pending[1]);
      pendingCount = 0;
    }
    token.clear();
  }
  *points = std::move(read);
  return Status::Ok();
}

Status ReadPolygonPoint(const TiXmlElement& pt, cv::Point* point) {
  const TiXmlElement* xElement = pt.FirstChildElement();
  if (xElement == nullptr) return Status::Error(Where(pt) + " has no element for x, so no number");
  const TiXmlElement* yElement = xElement->NextSiblingElement();
  if (yElement == nullptr) return Status::Error(Where(pt) + " has no element for y, so no number");
  int x = 0;
  int y = 0;
  Status status = ParseCoordinate(TextOf(*xElement), &x);
  if (status.ok()) status = ParseCoordinate(TextOf(*yElement), &y);
  if (!status.ok()) return Status::Error(Where(pt) + ": " + status.reason());
  *point = cv::Point(x, y);
  return Status::Ok();
}

Status ParseCoordinate(const std::string& token, int* value) {
  const char* begin = token.data();
  const char* end = begin + token.size();
  while (begin != end && IsBlank(*begin)) ++begin;
  // from_chars takes a "-" but not a "+"; after a "+" a digit must follow, or
  // "+-5" would pass as -5.
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin == end || !IsDigit(*begin)) {
      return Status::Error("\"" + token + "\" is not a number");
    }
  }
  int parsed = 0;
  const std::from_chars_result result = std::from_chars(begin, end, parsed);
  if (result.ec == std::errc::result_out_of_range) {
    return Status::Error("\"" + token + "\" is out of the range of a 32-bit integer");
  }
  if (result.ec != std::errc()) return Status::Error("\"" + token + "\" is not a number");
  *value = parsed;
  return Status::Ok();
}

bool IsOwnDialectFile(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string bytes;
  std::string why;
  if (ReadFileBytes(path, &bytes) != 0 ||
      FindExcessiveNesting(bytes, kMaxElementNesting, &why) != std::string::npos) {
    return false;
  }
  // Only the tree's first two levels matter here, and TinyXML builds them
  // alike from a string and from a stream (both end at a zero byte; line ends
  // change texts and line numbers only).
  TiXmlDocument document;
  document.Parse(bytes.c_str());
  const TiXmlElement* root = document.RootElement();
  const TiXmlElement* first = root != nullptr ? root->FirstChildElement() : nullptr;
  return first != nullptr && HasTag(*first, "imageName");
}

}  // namespace veld
