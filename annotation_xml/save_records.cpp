/*
 * Turns image annotations into the records of an XML save, adding to each region a class looked up
 * from its type. ToXmlAnnotation converts one image by way of ToXmlRegions and ClassifyRegion.
 * NumberRegions is a separate step that has to come first where new IDs are wanted, since
 * ClassifyRegion copies the ID as it stands.
 */
#include "annotation_xml/save_records.h"

#include <cstddef>
#include <string>

#include "workspace/region_ids.h"

namespace veld {
namespace {

struct ClassNames {
  const char* regionClass;
  std::vector<std::string> typeNames;
};

// "separator" never comes from the type dialog; it reaches a save only in
// regions read from a polygon-dialect file, and counts as an other region.
const std::vector<ClassNames>& ClassTable() {
  static const std::vector<ClassNames> table = {
      {"textRegion",
       {"paragraph", "pageheader", "title", "subtitle", "pagefooter", "footnote",
        "pagenumber", "textonmargin", "caption"}},
      {"imageRegion", {"image", "linedrawing", "graphic"}},
      {"otherRegion", {"table", "chart", "maths", "music", "chem", "separator"}},
  };
  return table;
}

}  // namespace

std::vector<ImageAnnotation> NumberRegions(std::vector<ImageAnnotation> annotations) {
  for (ImageAnnotation& annotation : annotations) NumberRegionsFrom(annotation.regions);
  return annotations;
}

// The comparison is exact: "table" gives "otherRegion", while "Table" matches no row and stays
// "unknown". The search does not stop at a match, so a type listed in two rows would take the
// later one; in the table each type stands once.
XmlRegion ClassifyRegion(const Region& region) {
  std::string regionClass = "unknown";
  for (const ClassNames& row : ClassTable()) {
    for (const std::string& name : row.typeNames) {
      if (region.regionType == name) regionClass = row.regionClass;
    }
  }
  return XmlRegion{regionClass, region.regionID, region.regionType, region.regionPoints};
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
