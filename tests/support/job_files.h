// Folders of page images with annotation files beside them, for the tests
// of jobs: small pages, files in the tool's own dialect written by its
// writer, and a page-content file.
#ifndef VELD_TESTS_SUPPORT_JOB_FILES_H_
#define VELD_TESTS_SUPPORT_JOB_FILES_H_

#include <string>

#include <opencv2/core.hpp>

#include "formats/annotation_writer.h"
#include "support/temp_dir.h"

namespace veld::testing {

// Writes the page image `name` (encoded by its extension), 40 x 30.
inline std::string WriteSmallPage(const TempDir& dir, const std::string& name) {
  return dir.WriteImage(name, MakePage(40, 30, cv::Scalar(0, 0, 255)));
}

// Writes `name` in the own dialect: the annotation of `image` (40 x 30)
// with `regions` paragraphs.
inline std::string WriteOwnFile(const TempDir& dir, const std::string& name,
                                const std::string& image, int regions) {
  XmlAnnotation annotation{image, "40", "30", {}};
  for (int i = 0; i < regions; ++i) {
    annotation.regions.push_back(
        XmlRegion{"textRegion", std::to_string(i), "paragraph", {{i, 1}, {i + 9, 1}, {i + 9, 9}}});
  }
  const std::string path = dir.File(name);
  if (!WriteAnnotationXml(annotation, path).ok()) return "";
  return path;
}

// The bytes of a page-content file of `image` (40 x 30) with one region.
inline std::string PageFileOf(const std::string& image) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">"
         "<Metadata><Creator>ocr</Creator><Created>2020-01-01T00:00:00</Created>"
         "<LastChange>2020-01-01T00:00:00</LastChange></Metadata>"
         "<Page imageFilename=\"" +
         image +
         "\" imageWidth=\"40\" imageHeight=\"30\">"
         "<TextRegion id=\"r1\" type=\"heading\"><Coords points=\"1,1 20,1 20,9 1,9\"/>"
         "<TextEquiv><Unicode>Kapitel</Unicode></TextEquiv></TextRegion></Page></PcGts>\n";
}

}  // namespace veld::testing

#endif  // VELD_TESTS_SUPPORT_JOB_FILES_H_
