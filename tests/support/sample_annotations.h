// Annotations of a given size for tests of writing and saving them.
#ifndef VELD_TESTS_SUPPORT_SAMPLE_ANNOTATIONS_H_
#define VELD_TESTS_SUPPORT_SAMPLE_ANNOTATIONS_H_

#include <string>

#include "formats/xml_records.h"

namespace veld::testing {

// The annotation of "page 1.jpg" (1240 x 1754) with `count` paragraphs, each
// a box 300 x 70 one pixel to the right of the one before.
inline XmlAnnotation WithRegions(int count) {
  XmlAnnotation annotation{"page 1.jpg", "1240", "1754", {}};
  for (int i = 0; i < count; ++i) {
    annotation.regions.push_back(XmlRegion{"textRegion", std::to_string(i), "paragraph",
                                           {{i, 20}, {i + 300, 20}, {i + 300, 90}, {i, 90}}});
  }
  return annotation;
}

}  // namespace veld::testing

#endif  // VELD_TESTS_SUPPORT_SAMPLE_ANNOTATIONS_H_
