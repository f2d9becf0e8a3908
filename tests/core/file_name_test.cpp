#include "model/file_name.h"

#include "model/file_bytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

// Every way of naming one file gives its one name, the name the kernel
// gives it: by a plain path (the short way) as by one with a link, "." or
// ".." on its way (the full way); nothing for no file.
TEST(CanonicalFilePath, GivesTheOneNameOfTheFileHoweverItIsNamed) {
  namespace fs = std::filesystem;
  std::string made = (fs::temp_directory_path() / "veld-canonical-XXXXXX").string();
  ASSERT_NE(mkdtemp(made.data()), nullptr);
  const fs::path root = fs::canonical(made);
  fs::create_directories(root / "pages");
  std::ofstream(root / "pages" / "a.xml") << "x";
  fs::create_directory_symlink(root / "pages", root / "linked");
  fs::create_symlink(root / "pages" / "a.xml", root / "pages" / "b.xml");
  const std::string file = (root / "pages" / "a.xml").string();
  const fs::path before = fs::current_path();
  fs::current_path(root);
  const struct {
    std::string path;
    std::string canonical;
  } cases[] = {
      {file, file},
      {"pages/a.xml", file},
      {"./pages/a.xml", file},
      {"pages/./a.xml", file},
      {"pages//a.xml", file},
      {"linked/a.xml", file},
      {"pages/b.xml", file},
      {"linked/../pages/a.xml", file},
      {"pages/../pages/a.xml", file},
      {(root / "pages" / ".." / "pages" / "." / "a.xml").string(), file},
      {"pages/../none/../pages/a.xml", ""},
      {"pages/a.xml/..", ""},
      {(root / "linked" / "b.xml").string(), file},
      {"pages", (root / "pages").string()},
      {"pages/", (root / "pages").string()},
      {"pages/a.xml/", ""},
      {"pages/none.xml", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanonicalFilePath(c.path), c.canonical) << c.path;
    // The read of a file names it so from its open.
    std::string bytes;
    std::string canonical = "?";
    const Status read = ReadFileBytes(c.path, 100, &bytes, nullptr, &canonical);
    if (read.ok()) {
      EXPECT_EQ(canonical, c.canonical) << c.path;
      EXPECT_EQ(bytes, "x") << c.path;
    } else {
      EXPECT_TRUE(c.canonical.empty() || fs::is_directory(c.canonical)) << c.path;
    }
  }
  {
    std::string bytes;
    std::string canonical = "?";
    EXPECT_EQ(ReadFileBytes("pages/none.xml", 100, &bytes, nullptr, &canonical).reason(),
              "the file does not exist");
    EXPECT_EQ(canonical, "");
  }
  fs::current_path(root / "pages");
  EXPECT_EQ(CanonicalFilePath("a.xml"), file);
  fs::current_path("/");
  EXPECT_EQ(CanonicalFilePath(file.substr(1)), file);
  EXPECT_EQ(CanonicalFilePath("/.." + file), file);
  fs::current_path(before);
  fs::remove_all(root);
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
