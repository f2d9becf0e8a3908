// Feeds whole page-content (PAGE) files to the reader and saves them back
// into their own document, unedited and with regions deleted and retyped as
// the bytes choose, the way the marker and a save do. Whatever the file
// holds:
//   - unedited, the save is the file, to the byte;
//   - edited, the save is well-formed XML that reads back as exactly the
//     regions kept, by type and points, in order; its reading order, layers
//     and relations name no region deleted, keep every reference to one kept
//     in its order, and hold no group left without members; and saved again
//     unedited it is itself.
// What a retype would drop (WhatRetypeDrops) is asked of each region
// retyped, and must be what the save then lacks.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/page_document.h"
#include "formats/page_reader.h"
#include "formats/page_types.h"
#include "formats/page_writer.h"
#include "formats/xml_chars.h"
#include "fuzz/fuzz_input_file.h"

namespace {

using veld::LocalName;

// Aborts, with what was wrong on standard error, unless `holds`.
void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "page reading order: %s\n", what);
  std::abort();
}

std::uint64_t Fnv1a(const uint8_t* data, size_t size) {
  std::uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash;
}

// Document order below `root`, without recursion.
pugi::xml_node Next(pugi::xml_node node, const pugi::xml_node& root) {
  if (node.first_child()) return node.first_child();
  while (node && node != root && !node.next_sibling()) node = node.parent();
  if (!node || node == root) return pugi::xml_node();
  return node.next_sibling();
}

// Whether `node` has an ancestor (below the page) for which `test` holds.
template <typename Test>
bool Within(pugi::xml_node node, Test test) {
  for (node = node.parent(); node && LocalName(node) != "Page"; node = node.parent()) {
    if (node.type() == pugi::node_element && test(node)) return true;
  }
  return false;
}

// The member references (RegionRef, RegionRefIndexed) that stand outside
// every region and every relation and name no region of `gone`, nor stand
// in anything that does, in document order: those a save keeps. (A group's
// own regionRef goes with the group when the group loses its last member.)
std::vector<std::string> KeptReferences(const veld::PageDocument& document,
                                        const std::set<std::string>& gone) {
  std::vector<std::string> refs;
  const pugi::xml_node root = document.root();
  const auto namesGone = [&](const pugi::xml_node& n) {
    return n.attribute("regionRef") && gone.count(document.Value(n, "regionRef")) > 0;
  };
  for (pugi::xml_node node = root; node; node = Next(node, root)) {
    if (node.type() != pugi::node_element || !node.attribute("regionRef")) continue;
    const std::string_view local = LocalName(node);
    if ((local != "RegionRef" && local != "RegionRefIndexed") || namesGone(node)) continue;
    const bool dropped = Within(node, [&](const pugi::xml_node& n) {
      return veld::IsPageRegionElement(LocalName(n)) || LocalName(n) == "Relation" || namesGone(n);
    });
    if (!dropped) refs.push_back(document.Value(node, "regionRef"));
  }
  return refs;
}

void ExpectRegions(const std::vector<veld::Region>& expected, const std::string& text) {
  Check(veld::IsPageXml(text), "the save is a page-content file");
  const veld::ReadOutcome again = veld::ReadPageXml(text, veld::fuzzing::InputPath());
  Check(again.result == veld::ReadResult::kRead, "the save reads back");
  const std::vector<veld::Region>& saved = again.annotation.regions;
  Check(saved.size() == expected.size(), "the regions kept, as many");
  for (std::size_t i = 0; i < saved.size(); ++i) {
    Check(saved[i].regionType == expected[i].regionType, "the regions kept, by type");
    Check(saved[i].regionPoints == expected[i].regionPoints, "the regions kept, by points");
  }
}

int CountElements(const veld::PageDocument& document, std::string_view name) {
  int count = 0;
  const pugi::xml_node root = document.root();
  for (pugi::xml_node node = root; node; node = Next(node, root)) {
    count += node.type() == pugi::node_element && LocalName(node) == name;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!veld::IsPageXml(bytes)) return 0;
  veld::fuzzing::WriteInput(data, size);
  const veld::ReadOutcome read = veld::ReadPageXml(bytes, veld::fuzzing::InputPath());
  if (read.result != veld::ReadResult::kRead || read.annotation.regions.empty()) return 0;
  const veld::ImageAnnotation& annotation = read.annotation;
  veld::PageWriteOptions options;
  options.now = "2030-01-01T00:00:00";

  std::string text;
  const bool wellFormed = veld::CheckWrittenXml(bytes).ok();
  const veld::Status unedited = veld::BuildPageXml(annotation, options, &text);
  // A file read leniently may hold what XML cannot hold (bytes that are not
  // UTF-8, control characters); no save writes it back, edited or not.
  if (!wellFormed) {
    Check(!unedited.ok(), "a file XML cannot hold is not saved again");
    return 0;
  }
  Check(unedited.ok(), "an unedited save is made");
  Check(text == bytes, "an unedited save is the file, to the byte");

  veld::PageDocument input;
  Check(input.Parse(bytes).ok(), "the file read parses");
  const std::vector<pugi::xml_node> elements = veld::PageRegionElements(input.page());
  Check(elements.size() == annotation.regions.size(), "one region per region element");

  // The edits the bytes choose: each drawn region deleted with a chance of
  // one in four, and up to two retyped, one to an image (which holds no text
  // lines) and one to a caption (a text region).
  std::uint64_t choice = Fnv1a(data, size);
  const auto pick = [&choice](std::uint64_t range) {
    choice = choice * 6364136223846793005ull + 1442695040888963407ull;
    return (choice >> 33) % range;
  };
  std::vector<bool> erased(elements.size(), false);
  std::vector<veld::Region> kept;
  int retypes = 0;
  std::vector<std::pair<std::size_t, veld::PageRetypeDrop>> drops;
  for (std::size_t i = 0; i < annotation.regions.size(); ++i) {
    veld::Region region = annotation.regions[i];
    const bool drawn = !region.regionPoints.empty();
    if (drawn && pick(4) == 0) {
      erased[i] = true;
      continue;
    }
    if (drawn && retypes < 2 && pick(3) == 0) {
      const std::string type = retypes++ == 0 ? "image" : "caption";
      drops.emplace_back(i, veld::WhatRetypeDrops(region, type));
      region.regionType = type;
    }
    kept.push_back(std::move(region));
  }
  // With every region deleted there is no document to edit: a save makes a
  // new one (of the page's real size, which the file need not hold), as the
  // page-content file fuzzer checks.
  if (kept.empty()) return 0;
  veld::ImageAnnotation edited = annotation;
  edited.regions = kept;
  const veld::Status saved = veld::BuildPageXml(edited, options, &text);
  if (!saved.ok()) std::fprintf(stderr, "%s\n", saved.reason().c_str());
  Check(saved.ok(), "an edited save is made");
  pugi::xml_document plain;
  Check(static_cast<bool>(plain.load_buffer(text.data(), text.size())),
        "the save is well-formed XML");
  ExpectRegions(kept, text);

  // The ids that went: those of the regions deleted and of all inside them,
  // but for the regions kept inside them, which stay with theirs.
  std::map<pugi::xml_node, std::size_t> positions;
  for (std::size_t i = 0; i < elements.size(); ++i) positions[elements[i]] = i;
  std::set<std::string> gone;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (!erased[i]) continue;
    const pugi::xml_node element = elements[i];
    for (pugi::xml_node node = element; node; node = Next(node, element)) {
      if (node.type() != pugi::node_element || !node.attribute("id")) continue;
      // The nearest region read around the node, or the node itself, decides.
      pugi::xml_node region = node;
      while (positions.count(region) == 0) region = region.parent();
      if (erased[positions.at(region)]) gone.insert(input.Value(node, "id"));
    }
  }
  veld::PageDocument output;
  Check(output.Parse(text).ok(), "the save parses");
  const std::vector<std::string> refsSaved = KeptReferences(output, gone);
  const std::vector<std::string> refsRead = KeptReferences(input, gone);
  if (refsSaved != refsRead) {
    for (const auto* refs : {&refsRead, &refsSaved}) {
      for (const std::string& ref : *refs) std::fprintf(stderr, "%s ", ref.c_str());
      std::fprintf(stderr, "\n");
    }
  }
  Check(refsSaved == refsRead, "every reference to a region kept stays, in its order");
  const pugi::xml_node root = output.root();
  for (pugi::xml_node node = root; node; node = Next(node, root)) {
    if (node.type() != pugi::node_element) continue;
    const pugi::xml_attribute ref = node.attribute("regionRef");
    Check(!ref || gone.count(output.Value(ref)) == 0, "no reference names a region deleted");
    if (gone.empty() || !veld::IsGroupOrList(veld::LocalName(node))) continue;
    bool member = false;
    for (pugi::xml_node child = node.first_child(); child && !member;
         child = child.next_sibling()) {
      member = child.type() == pugi::node_element && veld::IsGroupMember(veld::LocalName(child));
    }
    Check(member, "no group is left without members");
  }

  // What a retype said it drops is what the save lacks: text lines of a
  // region that held some, when nothing else changed.
  if (gone.empty() && drops.size() == 1 && drops.front().second.textLines > 0) {
    const int before = CountElements(input, "TextLine");
    const int after = CountElements(output, "TextLine");
    Check(before - after == drops.front().second.textLines, "the lines a retype said it drops");
  }

  // Saved again without an edit, the save is itself.
  veld::fuzzing::WriteInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const veld::ReadOutcome again = veld::ReadPageXml(text, veld::fuzzing::InputPath());
  if (again.annotation.regions.empty()) return 0;  // a save of none makes a new file
  std::string twice;
  Check(veld::BuildPageXml(again.annotation, options, &twice).ok(), "a second save is made");
  Check(twice == text, "the save saved again unedited is itself");
  return 0;
}
