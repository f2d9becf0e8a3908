#include "formats/page_types.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "formats/xml_chars.h"
#include "model/region_types.h"

namespace veld {

namespace {

// The types of text regions that the 2019 schema knows beyond those of the
// table.
constexpr const char* kOtherTextTypes[] = {
    "credit",     "drop-capital", "floating",   "endnote", "signature-mark",
    "catch-word", "TOC-entry",    "list-label", "other",
};

bool IsOtherTextType(const std::string& text) {
  for (const char* type : kOtherTextTypes) {
    if (text == type) return true;
  }
  return false;
}

// A type text as a value of custom: the characters that end or separate
// its parts, and blanks, as "\u" and four hex digits, as other writers of
// custom values do ("Times\u0020New\u0020Roman"). Control characters too:
// XML cannot hold most of them, and the reader would trim a tab or line end
// from the value's ends; escaped, each reads back as itself.
std::string EscapeForCustom(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == ' ' || c == ';' || c == '{' || c == '}' || c == ':' || c == '\\' ||
        static_cast<unsigned char>(c) < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(c));
      escaped += code;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string UnescapeCustom(const std::string& text) {
  if (text.find('\\') == std::string::npos) return text;  // nothing escaped
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\u") == 0 && i + 6 <= text.size()) {
      const std::string hex = text.substr(i + 2, 4);
      char* end = nullptr;
      const long code = std::strtol(hex.c_str(), &end, 16);
      if (end == hex.c_str() + 4 && code > 0 && code < 0x80) {
        plain += static_cast<char>(code);
        i += 5;
        continue;
      }
    }
    plain += text[i];
  }
  return plain;
}

// Not empty, and no zero byte, which no escape reads back as (the reader
// takes "\u0000" as it stands).
bool CanStandInCustom(const std::string& text) {
  return !text.empty() && text.find('\0') == std::string::npos;
}

std::string Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Where the entry `name {...}` stands in `custom`: the offsets of its name
// and of the character after its "}"; false when there is none.
bool FindEntry(std::string_view custom, std::string_view name, std::size_t* begin,
               std::size_t* end) {
  std::size_t at = 0;
  while (at < custom.size()) {
    const std::size_t open = custom.find('{', at);
    if (open == std::string_view::npos) return false;
    const std::size_t close = custom.find('}', open);
    if (close == std::string_view::npos) return false;
    std::size_t nameEnd = open;
    while (nameEnd > at && custom[nameEnd - 1] == ' ') --nameEnd;
    std::size_t nameBegin = nameEnd;
    while (nameBegin > at && custom[nameBegin - 1] != ' ' && custom[nameBegin - 1] != '}') {
      --nameBegin;
    }
    if (custom.substr(nameBegin, nameEnd - nameBegin) == name) {
      *begin = nameBegin;
      *end = close + 1;
      return true;
    }
    at = close + 1;
  }
  return false;
}

// The page elements of the table and of the file's other kinds, with the
// type attribute and the type name of each, as views made once: every region
// element of a file is looked up here, and the table's texts would otherwise
// be measured again for each comparison.
struct ElementRow {
  std::string_view pageElement;
  std::string_view pageType;  // "" for the file's other kinds
  const char* typeName;
};

const std::vector<ElementRow>& ElementRows() {
  static const std::vector<ElementRow> rows = [] {
    std::vector<ElementRow> made;
    for (const RegionTypeEntry& entry : kRegionTypes) {
      made.push_back({entry.pageElement, entry.pageType, entry.typeName});
    }
    for (const FileRegionKind& kind : kFileRegionKinds) {
      made.push_back({kind.pageElement, std::string_view(), kind.typeName});
    }
    return made;
  }();
  return rows;
}

}  // namespace

std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
  return name;
}

bool IsPageRegionElement(std::string_view localName) {
  // Every node of a page is asked about: most (text lines, words, glyphs,
  // their coordinates and text) are told apart by the end of their name,
  // when every region element's name ends alike, as the schema's do.
  static const bool allEndInRegion = [] {
    const auto endsInRegion = [](std::string_view name) {
      return name.size() >= 6 && name.substr(name.size() - 6) == "Region";
    };
    for (const RegionTypeEntry& entry : kRegionTypes) {
      if (!endsInRegion(entry.pageElement)) return false;
    }
    for (const FileRegionKind& kind : kFileRegionKinds) {
      if (!endsInRegion(kind.pageElement)) return false;
    }
    return true;
  }();
  if (allEndInRegion &&
      (localName.size() < 6 || localName.substr(localName.size() - 6) != "Region")) {
    return false;
  }
  // The rows name few elements, most of them many times over (a text
  // region for each of its types): each is looked at once, in the rows'
  // order.
  static const std::vector<std::string_view> elements = [] {
    std::vector<std::string_view> names;
    for (const ElementRow& row : ElementRows()) {
      if (std::find(names.begin(), names.end(), row.pageElement) == names.end()) {
        names.push_back(row.pageElement);
      }
    }
    return names;
  }();
  for (const std::string_view element : elements) {
    if (localName == element) return true;
  }
  return false;
}

std::string StructureTypeOf(std::string_view custom) {
  std::size_t begin = 0;
  std::size_t end = 0;
  if (!FindEntry(custom, "structure", &begin, &end)) return "";
  const std::string_view body = custom.substr(begin, end - begin);
  const std::size_t open = body.find('{');
  std::string_view keys = body.substr(open + 1, body.size() - open - 2);
  while (!keys.empty()) {
    const std::size_t semicolon = keys.find(';');
    const std::string_view pair = keys.substr(0, semicolon);
    const std::size_t colon = pair.find(':');
    if (colon != std::string_view::npos && Trim(pair.substr(0, colon)) == "type") {
      return UnescapeCustom(Trim(pair.substr(colon + 1)));
    }
    if (semicolon == std::string_view::npos) break;
    keys.remove_prefix(semicolon + 1);
  }
  return "";
}

std::string WithStructureType(const std::string& custom, const std::string& type) {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string keys;
  const bool found = FindEntry(custom, "structure", &begin, &end);
  if (found) {
    const std::size_t open = custom.find('{', begin);
    std::string_view rest(custom.data() + open + 1, end - open - 2);
    // The other keys of the entry, each "key:value;", in their order.
    while (!rest.empty()) {
      const std::size_t semicolon = rest.find(';');
      const std::string pair = Trim(rest.substr(0, semicolon));
      const std::size_t colon = pair.find(':');
      if (!pair.empty() && !(colon != std::string::npos && Trim(pair.substr(0, colon)) == "type")) {
        keys += pair + ";";
      }
      if (semicolon == std::string_view::npos) break;
      rest.remove_prefix(semicolon + 1);
    }
  }
  if (!type.empty()) keys = "type:" + EscapeForCustom(type) + ";" + keys;
  const std::string entry = keys.empty() ? "" : "structure {" + keys + "}";
  if (!found) {
    if (entry.empty()) return custom;
    return Trim(custom).empty() ? entry : Trim(custom) + " " + entry;
  }
  std::string result = custom.substr(0, begin) + entry + custom.substr(end);
  return Trim(result);
}

std::string PageTypeName(std::string_view localName, std::string_view type,
                         std::string_view custom) {
  if (localName == "TextRegion") {
    // The structure entry counts only without a type, or to tell the two
    // kinds of heading apart.
    const bool structureCounts = type.empty() || type == "heading";
    const std::string structure = structureCounts ? StructureTypeOf(custom) : std::string();
    const std::string kind = !type.empty() ? std::string(type) : structure;
    if (kind.empty()) return "paragraph";
    if (kind == "heading") return structure == "subtitle" ? "subtitle" : "title";
    for (const ElementRow& row : ElementRows()) {
      if (row.pageElement == "TextRegion" && kind == row.pageType) return row.typeName;
    }
    return kind;  // one of the table's names, or a type of its own
  }
  if (localName == "UnknownRegion" || localName == "CustomRegion") {
    const std::string structure = StructureTypeOf(custom);
    if (!structure.empty()) return structure;
  }
  for (const ElementRow& row : ElementRows()) {
    if (localName == row.pageElement) return row.typeName;
  }
  return "";
}

std::size_t FirstUnwritableInType(std::string_view typeName) {
  std::size_t at = 0;
  while (at < typeName.size()) {
    at += FirstNonXmlChar(typeName.substr(at));
    const auto c = static_cast<unsigned char>(at < typeName.size() ? typeName[at] : 0);
    if (at == typeName.size() || c == 0 || c >= 0x20) return at;
    ++at;  // a control character, which EscapeForCustom escapes
  }
  return at;
}

PageKind PageKindOf(const std::string& typeName) {
  if (const RegionTypeEntry* entry = FindRegionType(typeName)) {
    return PageKind{entry->pageElement, entry->pageType, entry->pageStructure};
  }
  for (const FileRegionKind& kind : kFileRegionKinds) {
    if (typeName == kind.typeName) return PageKind{kind.pageElement, "", ""};
  }
  if (IsOtherTextType(typeName)) return PageKind{"TextRegion", typeName, ""};
  return PageKind{"UnknownRegion", "", CanStandInCustom(typeName) ? typeName : ""};
}

}  // namespace veld
