/*
 * Gives region type names their category ids, from built-in tables, from a class list or as new
 * names turn up. The vector holds the categories and the map leads from name to id, so code that
 * numbers a new name must extend both. Take asks IdOf first and adds only what that misses, so in
 * an open set the order of its calls decides the ids.
 */
#include "formats/coco_categories.h"

#include <algorithm>
#include <utility>

#include "model/doclaynet_types.h"
#include "model/region_types.h"
#include "model/utf8_text.h"

namespace veld {

CategorySet CategorySet::OfKinds(const std::vector<std::string>& typeNames) {
  CategorySet set;
  const auto add = [&set](const std::string& name, const std::string& supercategory) {
    const int id = static_cast<int>(set.categories_.size()) + 1;
    set.categories_.push_back({id, name, supercategory});
    set.ids_.emplace(name, id);
  };
  for (const RegionTypeEntry& type : kRegionTypes) add(type.typeName, type.regionClass);
  for (const FileRegionKind& kind : kFileRegionKinds) add(kind.typeName, kind.regionClass);
  // An alias, not a category: the vector does not grow. It has to follow both loops, since at()
  // throws while "unknown" is not in the map.
  set.ids_.emplace("", set.ids_.at("unknown"));
  // Take adds nothing to a closed set, so this comes before the loop.
  set.open_ = true;
  for (const std::string& name : typeNames) set.Take(name);
  return set;
}

int CategorySet::Take(const std::string& typeName) {
  const int id = IdOf(typeName);
  if (id != 0 || !open_ || !IsUtf8(typeName)) return id;
  const int next = static_cast<int>(categories_.size()) + 1;
  categories_.push_back({next, typeName, "unknown"});
  ids_.emplace(typeName, next);
  return next;
}

CategorySet CategorySet::DocLayNet() {
  CategorySet set;
  // ids_ stays empty here: the flag sends IdOf to DocLayNetClassOf instead.
  set.docLayNet_ = true;
  for (const DocLayNetClass& entry : kDocLayNetClasses) {
    set.categories_.push_back({entry.id, entry.name, entry.name});
  }
  return set;
}

Status CategorySet::FromClassList(const std::string& text, CategorySet* set) {
  CategorySet read;
  std::size_t at = 0;
  int line = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    ++line;
    std::string name = text.substr(at, end - at);
    at = end + 1;
    const std::size_t first = name.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;  // a blank line: no class
    name = name.substr(first, name.find_last_not_of(" \t\r") - first + 1);
    if (!IsUtf8(name)) {
      return Status::Malformed("line " + std::to_string(line) + " is not well-formed UTF-8");
    }
    if (read.ids_.count(name) > 0) {
      return Status::Malformed("line " + std::to_string(line) + " names \"" + name +
                               "\" a second time");
    }
    const int id = static_cast<int>(read.categories_.size()) + 1;
    read.categories_.push_back({id, name, name});
    read.ids_.emplace(name, id);
  }
  if (read.categories_.empty()) return Status::Malformed("it names no class");
  *set = std::move(read);
  return Status::Ok();
}

int CategorySet::IdOf(const std::string& typeName) const {
  if (docLayNet_) {
    const DocLayNetClass* entry = DocLayNetClassOf(typeName);
    return entry != nullptr ? entry->id : 0;
  }
  const auto found = ids_.find(typeName);
  return found != ids_.end() ? found->second : 0;
}

std::string DescribeKindsLeftOut(const std::map<std::string, int>& kinds) {
  std::vector<std::pair<std::string, int>> sorted(kinds.begin(), kinds.end());
  // The map yields its entries by name, and a stable sort keeps that order among equal counts:
  // noise 1, advert 1, separator 3 gives "3 separator, 1 advert, 1 noise".
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string text;
  for (const auto& [name, count] : sorted) {
    if (!text.empty()) text += ", ";
    text += std::to_string(count) + " " + (name.empty() ? std::string("(no type)") : name);
  }
  return text;
}

}  // namespace veld
