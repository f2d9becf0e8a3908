// The records that the annotation writer takes: one image's annotation as it
// is printed in the tool's own dialect, with each region already given its
// region class. Plain values, copied freely.
#ifndef VELD_FORMATS_XML_RECORDS_H_
#define VELD_FORMATS_XML_RECORDS_H_

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace veld {

// One region as it is written: its element name, its id, its type and its
// points.
struct XmlRegion {
  // "textRegion", "imageRegion", "otherRegion" or "unknown"; printed as the
  // region element's tag name.
  std::string regionClass;
  // Decimal position of the region in its image's list ("0", "1", ...).
  std::string regionID;
  // The type name, written unchanged, whatever text it is.
  std::string regionType;
  // Points in the image's own pixels, in stored order.
  std::vector<cv::Point> regionPoints;
};

// One image's annotation as it is written. Width comes before height here,
// in the order of the file's elements.
struct XmlAnnotation {
  std::string imageName;    // file name of the image, no directory
  std::string imageWidth;   // decimal text, written unchanged
  std::string imageHeight;  // decimal text, written unchanged
  std::vector<XmlRegion> regions;
};

}  // namespace veld

#endif  // VELD_FORMATS_XML_RECORDS_H_
