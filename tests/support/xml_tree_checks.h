// Checks that hold the parsing of annotation files against TinyXML's own tree
// of the whole file, shared by the tests and the file fuzzer.
#ifndef VELD_TESTS_SUPPORT_XML_TREE_CHECKS_H_
#define VELD_TESTS_SUPPORT_XML_TREE_CHECKS_H_

#include <algorithm>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "formats/xml_text.h"

namespace veld::testing {

// The deepest element of `document`: 1 for a root without child elements.
// Walked without recursion, so that a tree far deeper than the check allows
// is still measured.
inline int DeepestElement(const TiXmlDocument& document) {
  int deepest = 0;
  int depth = 0;  // elements above `node`
  const TiXmlNode* node = document.FirstChild();
  while (node != nullptr) {
    if (node->ToElement() != nullptr) deepest = std::max(deepest, depth + 1);
    if (node->FirstChild() != nullptr) {  // only elements have children
      ++depth;
      node = node->FirstChild();
      continue;
    }
    while (node->NextSibling() == nullptr) {
      node = node->Parent();
      if (node == &document) return deepest;
      --depth;
    }
    node = node->NextSibling();
  }
  return deepest;
}

// The lines of every element from `element` down, in document order, as
// `linesBefore` plus TinyXML's rows. Without recursion, as above.
inline std::vector<int> ElementLines(const TiXmlElement& element, int linesBefore) {
  std::vector<int> lines;
  const TiXmlNode* node = &element;
  while (node != nullptr) {
    if (node->ToElement() != nullptr) lines.push_back(linesBefore + node->Row());
    if (node->FirstChild() != nullptr) {
      node = node->FirstChild();
      continue;
    }
    while (node != &element && node->NextSibling() == nullptr) node = node->Parent();
    node = node == &element ? nullptr : node->NextSibling();
  }
  return lines;
}

inline std::string Printed(const TiXmlNode& node) {
  TiXmlPrinter printer;
  node.Accept(&printer);
  return printer.Str();
}

// Empty when RootElementStream, parsing as `parsing` says, gives for `bytes`
// what TinyXML's tree of the whole file holds (the root's name and
// attributes, each element inside it with all it holds and the lines of its
// elements, the error and its line); otherwise what differs. Also empty when
// the check refuses the file, which then is parsed by neither.
inline std::string StreamParsingDiffersFromTree(const std::string& bytes,
                                                RootElementStream::Parsing parsing) {
  TiXmlDocument whole;
  if (!ParseXmlDocument(bytes, &whole).ok()) return "";
  RootElementStream stream(parsing);
  if (!stream.Parse(bytes).ok()) return "the stream refused what the whole parse took";
  const TiXmlDocument& outline = stream.document();
  if (outline.Error() != whole.Error() || outline.ErrorId() != whole.ErrorId() ||
      outline.ErrorRow() != whole.ErrorRow()) {
    return std::string("error: stream \"") + outline.ErrorDesc() + "\" on line " +
           std::to_string(outline.ErrorRow()) + ", whole \"" + whole.ErrorDesc() + "\" on line " +
           std::to_string(whole.ErrorRow());
  }
  const TiXmlElement* root = whole.RootElement();
  const TiXmlElement* outlineRoot = outline.RootElement();
  if ((root == nullptr) != (outlineRoot == nullptr)) return "a root in only one of them";
  if (root == nullptr) return "";
  if (std::string(root->Value()) != outlineRoot->Value()) return "the root's name";
  const TiXmlAttribute* a = root->FirstAttribute();
  const TiXmlAttribute* b = outlineRoot->FirstAttribute();
  for (; a != nullptr && b != nullptr; a = a->Next(), b = b->Next()) {
    if (std::string(a->Name()) != b->Name() || std::string(a->Value()) != b->Value()) {
      return "the root's attributes";
    }
  }
  if (a != nullptr || b != nullptr) return "the number of the root's attributes";

  const TiXmlElement* expected = root->FirstChildElement();
  int index = 0;
  std::string difference;
  stream.ForEachElementInRoot([&](const TiXmlElement& element, int linesBefore) {
    const std::string at = "element " + std::to_string(index++) + " inside the root: ";
    if (expected == nullptr) {
      difference = at + "not in the whole tree";
    } else if (Printed(element) != Printed(*expected)) {
      difference = at + Printed(element) + " against " + Printed(*expected);
    } else if (ElementLines(element, linesBefore) != ElementLines(*expected, 0)) {
      difference = at + "its lines";
    }
    if (expected != nullptr) expected = expected->NextSiblingElement();
    return difference.empty() ? Status::Ok() : Status::Error(difference);
  });
  if (difference.empty() && expected != nullptr) {
    difference = "element " + std::to_string(index) + " inside the root is missing";
  }
  return difference;
}

// The same, for the stream as the reader parses (a small file as one tree)
// and one element at a time: the first that differs, "" for none.
inline std::string StreamDiffersFromTree(const std::string& bytes) {
  for (const auto parsing :
       {RootElementStream::Parsing::kOneAtATime, RootElementStream::Parsing::kAsFits}) {
    const std::string difference = StreamParsingDiffersFromTree(bytes, parsing);
    if (!difference.empty()) {
      return (parsing == RootElementStream::Parsing::kAsFits ? "as fits: " : "one at a time: ") +
             difference;
    }
  }
  return "";
}

}  // namespace veld::testing

#endif  // VELD_TESTS_SUPPORT_XML_TREE_CHECKS_H_
