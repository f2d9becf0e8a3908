#include "model/file_name.h"

#include <gtest/gtest.h>

namespace veld {
namespace {

TEST(FileNameOfPath, TakesThePartAfterTheLastSeparator) {
  const struct {
    std::string path;
    std::string name;
  } cases[] = {
      {"C:\\scans\\page 01.jpg", "page 01.jpg"},
      {"/home/anna/scans/page 01.jpg", "page 01.jpg"},
      {"page_014.jpg", "page_014.jpg"},
      {"", ""},
      {"C:\\scans\\", ""},
      {"/home/anna/", ""},
      {"C:\\scans/mixed\\last.jpg", "last.jpg"},
      {"D:/scans\\Stra\xc3\x9f" "e.jpg", "Stra\xc3\x9f" "e.jpg"},
      {"a&b<c>.jpg", "a&b<c>.jpg"},
      {std::string("/x/abc\0/def.jpg", 15), "abc"},  // stops at a zero character
  };
  for (const auto& c : cases) EXPECT_EQ(FileNameOfPath(c.path), c.name) << c.path;
}

TEST(AnnotationFileNameFor, PutsXmlInPlaceOfTheLastExtension) {
  const struct {
    std::string image;
    std::string annotation;
  } cases[] = {
      {"page 01.jpg", "page 01.xml"},
      {"page_014.JPEG", "page_014.xml"},
      {"scan.2024.tif", "scan.2024.xml"},  // the last extension only
      {"scan", "scan.xml"},
      {"scan.", "scan.xml"},
      {".hidden", ".hidden.xml"},          // a leading dot is part of the name
      {"p.xml", "p.xml.xml"},              // never the image's own name
      {"p.XML", "p.xml"},                  // another name on a case-sensitive disk
  };
  for (const auto& c : cases) EXPECT_EQ(AnnotationFileNameFor(c.image), c.annotation) << c.image;
}

}  // namespace
}  // namespace veld
