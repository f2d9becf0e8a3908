#include "annotation_xml/annotation_reader.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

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

Status ReadOwnDialect(const TiXmlElement& first, ImageAnnotation* annotation) {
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
      annotation->regions.push_back(region);
    }
  }
  return Status::Ok();
}

Status ReadPolygonDialect(const TiXmlElement& first, ImageAnnotation* annotation) {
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
    } else if (HasTag(*element, "object") && IsLiveObject(*element)) {
      Region region;
      const Status status = ReadObjectElement(*element, &region);
      if (!status.ok()) return status;
      annotation->regions.push_back(region);
    }
  }
  return Status::Ok();
}

std::string WhyNoRoot(const TiXmlDocument& document, int openError) {
  if (document.ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE) {
    return std::string("cannot open the file: ") +
           (openError != 0 ? std::strerror(openError) : document.ErrorDesc());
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

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ReadOutcome ReadAnnotationXml(const std::string& path) {
  ReadOutcome outcome;
  TiXmlDocument document(path.c_str());
  // When LoadFile cannot open the file, only the recording of its own error
  // runs after the failed fopen, so errno still says why.
  errno = 0;
  document.LoadFile();
  const int openError = errno;

  const TiXmlElement* root = document.RootElement();
  if (root == nullptr) {
    std::fputs("rooot", stdout);
    std::fflush(stdout);
    outcome.status = Status::Error(WhyNoRoot(document, openError));
    return outcome;
  }

  const TiXmlElement* first = root->FirstChildElement();
  ImageAnnotation annotation;
  Status read;
  if (first != nullptr && HasTag(*first, "filename")) {
    read = ReadPolygonDialect(*first, &annotation);
  } else if (first != nullptr && HasTag(*first, "imageName")) {
    read = ReadOwnDialect(*first, &annotation);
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
      read.regionPoints = points;
    }
  }
  *region = read;
  return Status::Ok();
}

Status ReadObjectElement(const TiXmlElement& object, Region* region) {
  Region read;
  for (const TiXmlElement* child = object.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (HasTag(*child, "name")) {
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
  *region = read;
  return Status::Ok();
}

Status ParseCoordinateList(const std::string& text, std::vector<cv::Point>* points) {
  std::vector<cv::Point> read;
  std::string token;
  std::vector<int> pending;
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
      return Status::Error("number " + std::to_string(2 * read.size() + pending.size() + 1) +
                           " of the coordinate list: " + status.reason());
    }
    pending.push_back(value);
    if (pending.size() == 2) {
      read.emplace_back(pending[0], pending[1]);
      pending.clear();
    }
    token.clear();
  }
  *points = read;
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

}  // namespace veld
