/*
 * Turns annotations into the records to be written, copying every field except the region class,
 * which is derived from the type name. ToXmlAnnotation hands its regions to ToXmlRegions, which
 * calls ClassifyRegion on each. None of these assigns ids, so NumberRegions has to run first where
 * ids must follow positions.
 */
#include "formats/save_records.h"

#include "model/region_types.h"
#include "model/region_ids.h"

namespace veld {

// Works on its own by-value copy, so a caller that does not move its list in keeps the old ids.
std::vector<ImageAnnotation> NumberRegions(std::vector<ImageAnnotation> annotations) {
  for (ImageAnnotation& annotation : annotations) NumberRegionsFrom(annotation.regions);
  return annotations;
}

XmlRegion ClassifyRegion(const Region& region) {
  return XmlRegion{RegionClassOf(region.regionType), region.regionID, region.regionType,
                   region.regionPoints};
}

std::vector<XmlRegion> ToXmlRegions(const std::vector<Region>& regions) {
  std::vector<XmlRegion> xmlRegions;
  xmlRegions.reserve(regions.size());
  for (const Region& region : regions) xmlRegions.push_back(ClassifyRegion(region));
  return xmlRegions;
}

XmlAnnotation ToXmlAnnotation(const ImageAnnotation& annotation) {
  return XmlAnnotation{annotation.imageName, annotation.imageWidth, annotation.imageHeight,
                       ToXmlRegions(annotation.regions)};
}

}  // namespace veld
