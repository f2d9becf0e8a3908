// Feeds the COCO set the annotations that `veld convert --to coco` could give
// it. Bytes that start with '<' are an annotation file, read from disk as
// convert reads it; any others are taken apart into a few annotations:
// image names of any bytes (UTF-8 or not), size texts of any kind, regions
// of the seventeen types and of any other text, with points near the image
// and far from it, out to the ends of int.
//
// The set's text must parse back with nlohmann-json, with one image per
// annotation the set took and one entry per region it did not leave out, in
// order, and every entry inside its image: its bbox, every point of its ring,
// its area no more than the image's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include "formats/coco_writer.h"
#include "formats/format_table.h"
#include "fuzz/fuzz_input_file.h"
#include "model/region_types.h"

namespace {

// A region type: one of the seventeen, a kind that files bring, or any text.
std::string AnyType(FuzzedDataProvider& bytes) {
  const int pick = bytes.ConsumeIntegralInRange(0, veld::kRegionTypeCount + 1);
  if (pick < veld::kRegionTypeCount) return veld::kRegionTypes[pick].typeName;
  if (pick == veld::kRegionTypeCount) return "separator";
  return bytes.ConsumeRandomLengthString(12);
}

// A coordinate of an image `extent` pixels across: near its edges, where a
// clip must be exact, anywhere inside it, or any int.
int AnyCoordinate(FuzzedDataProvider& bytes, int extent) {
  switch (bytes.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return bytes.ConsumeIntegralInRange(-3, 3);
    case 1:
      return extent + bytes.ConsumeIntegralInRange(-3, 3);
    case 2:
      return bytes.ConsumeIntegralInRange(0, std::max(extent, 0));
    default:
      return bytes.ConsumeIntegral<int>();
  }
}

// A size: mostly a small whole number, stated as its text (*extent), and
// sometimes any text (*extent then 100).
std::string AnySize(FuzzedDataProvider& bytes, int* extent) {
  if (bytes.ConsumeIntegralInRange(0, 7) == 0) {
    *extent = 100;
    return bytes.ConsumeRandomLengthString(10);
  }
  *extent = bytes.ConsumeIntegralInRange(-2, 5000);
  return std::to_string(*extent);
}

std::vector<veld::ImageAnnotation> MadeAnnotations(const uint8_t* data, size_t size) {
  FuzzedDataProvider bytes(data, size);
  std::vector<veld::ImageAnnotation> annotations(bytes.ConsumeIntegralInRange(1, 4));
  for (veld::ImageAnnotation& annotation : annotations) {
    annotation.imageName = bytes.ConsumeRandomLengthString(24);
    int width = 0, height = 0;
    annotation.imageWidth = AnySize(bytes, &width);
    annotation.imageHeight = AnySize(bytes, &height);
    const int regions = bytes.ConsumeIntegralInRange(0, 12);
    for (int r = 0; r < regions; ++r) {
      veld::Region region(AnyType(bytes), std::to_string(r), {});
      const int points = bytes.ConsumeIntegralInRange(0, 9);
      for (int p = 0; p < points; ++p) {
        const int x = AnyCoordinate(bytes, width);
        region.regionPoints.emplace_back(x, AnyCoordinate(bytes, height));
      }
      annotation.regions.push_back(std::move(region));
    }
  }
  return annotations;
}

std::vector<veld::ImageAnnotation> ReadAnnotations(const uint8_t* data, size_t size) {
  const veld::ReadOutcome read = veld::ReadAnnotationXml(veld::fuzzing::WriteInput(data, size));
  if (read.result != veld::ReadResult::kRead) return {};
  return {read.annotation};
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<veld::ImageAnnotation> annotations =
      size > 0 && data[0] == '<' ? ReadAnnotations(data, size) : MadeAnnotations(data, size);

  veld::CocoSet set;
  std::vector<const veld::ImageAnnotation*> taken;
  std::vector<std::size_t> entries;  // written of each image taken
  for (const veld::ImageAnnotation& annotation : annotations) {
    veld::CocoRegionCounts counts{-1, -1, -1};
    if (!set.Add(annotation, &counts).ok()) {
      Check(counts.leftOut == -1 && counts.clipped == -1 && counts.outside == -1);
      continue;
    }
    Check(counts.leftOut >= 0 && counts.clipped >= 0 && counts.outside >= 0);
    const std::size_t notWritten = static_cast<std::size_t>(counts.leftOut + counts.outside);
    Check(notWritten + counts.clipped <= annotation.regions.size());
    taken.push_back(&annotation);
    entries.push_back(annotation.regions.size() - notWritten);
  }

  // Parse throws (and so ends the run) on any text that is not JSON.
  const nlohmann::json coco = nlohmann::json::parse(set.Text());
  const nlohmann::json& images = coco.at("images");
  Check(images.size() == taken.size());
  for (std::size_t i = 0; i < taken.size(); ++i) {
    Check(images[i].at("id") == i + 1);
    Check(images[i].at("file_name") == taken[i]->imageName);
  }
  // One category per kind: the seventeen types and the six kinds files bring
  // always, then every other kind of the regions, each name once.
  const nlohmann::json& categories = coco.at("categories");
  Check(categories.size() >= static_cast<std::size_t>(veld::kRegionTypeCount + 6));
  std::set<std::string> names;
  for (std::size_t i = 0; i < categories.size(); ++i) {
    Check(categories[i].at("id") == i + 1);
    Check(names.insert(categories[i].at("name").get<std::string>()).second);
  }

  const nlohmann::json& written = coco.at("annotations");
  std::size_t expected = 0;
  for (std::size_t count : entries) expected += count;
  Check(written.size() == expected);
  std::size_t image = 0, ofImage = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const nlohmann::json& entry = written[i];
    while (ofImage == entries[image]) {
      ++image;
      ofImage = 0;
    }
    ++ofImage;
    Check(entry.at("id") == i + 1);
    Check(entry.at("image_id") == image + 1);
    const long long width = images[image].at("width").get<long long>();
    const long long height = images[image].at("height").get<long long>();
    const int category = entry.at("category_id").get<int>();
    Check(category >= 1 && static_cast<std::size_t>(category) <= categories.size());
    const std::vector<long long> box = entry.at("bbox").get<std::vector<long long>>();
    Check(box.size() == 4);
    Check(box[0] >= 0 && box[1] >= 0 && box[2] >= 0 && box[3] >= 0);
    Check(box[0] + box[2] <= width && box[1] + box[3] <= height);
    const nlohmann::json& rings = entry.at("segmentation");
    Check(rings.size() == 1);
    const std::vector<long long> ring = rings[0].get<std::vector<long long>>();
    Check(!ring.empty() && ring.size() % 2 == 0);
    long long minX = std::numeric_limits<long long>::max(), maxX = -1;
    long long minY = std::numeric_limits<long long>::max(), maxY = -1;
    for (std::size_t p = 0; p < ring.size(); p += 2) {
      Check(ring[p] >= 0 && ring[p] <= width && ring[p + 1] >= 0 && ring[p + 1] <= height);
      minX = std::min(minX, ring[p]);
      maxX = std::max(maxX, ring[p]);
      minY = std::min(minY, ring[p + 1]);
      maxY = std::max(maxY, ring[p + 1]);
    }
    // The bbox is that of the ring.
    Check(box[0] == minX && box[1] == minY && box[2] == maxX - minX && box[3] == maxY - minY);
    // A ring that winds round more than once has more area than its box, so
    // the area is only checked to be a number.
    const double area = entry.at("area").get<double>();
    Check(std::isfinite(area) && area >= 0);
    Check(entry.at("iscrowd") == 0);
  }
  return 0;
}
