// Feeds the COCO reader any bytes, as `veld convert` reads a COCO input. It
// must refuse or read, never crash or throw; what it reads, written as a COCO
// set and read again, must give the same set again: the pages of a merge
// come back as they went, so that merging merged files changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/coco_reader.h"
#include "formats/coco_writer.h"
#include "model/region_ids.h"

namespace {

// The set that `pages` give, each added as convert adds it.
std::string SetOf(const std::vector<veld::ImageAnnotation>& pages) {
  veld::CocoSet set;
  for (veld::ImageAnnotation page : pages) {
    veld::NumberRegionsFrom(page.regions);
    veld::CocoRegionCounts counts;
    set.Add(page, &counts);
  }
  return set.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  (void)veld::IsCocoJson(bytes);
  std::vector<veld::ImageAnnotation> pages;
  if (!veld::ReadCocoFile(bytes, &pages).ok()) return 0;
  const std::string once = SetOf(pages);
  std::vector<veld::ImageAnnotation> again;
  if (!veld::ReadCocoFile(once, &again).ok()) std::abort();  // the tool's own set refused
  if (SetOf(again) != once) std::abort();  // the set changed on its way through
  return 0;
}
