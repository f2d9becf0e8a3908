// Page-content files of real producers: read, written back unedited, edited
// in one region, and their regions counted by xmllint, independently.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "commands/load_annotations.h"
#include "commands/save_command.h"
#include "formats/format_table.h"
#include "formats/page_types.h"
#include "formats/page_writer.h"
#include "model/document.h"
#include "model/region_types.h"
#include "support/document_views.h"
#include "support/temp_dir.h"
#include "support/xmllint.h"

namespace veld {
namespace {

namespace fs = std::filesystem;

using testing::CanonicalXml;
using testing::Shell;

// Passing an error_code makes a missing folder an empty list instead of an exception, and SetUp
// turns that into a skip. The sort is needed because directory order is unspecified, and it keeps
// the order of failures the same between runs.
std::vector<std::string> CorpusPages() {
  std::vector<std::string> files;
  const fs::path folder = fs::path(VELD_CORPUS_DIR) / "page";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Drops the regions without an outline and keeps the order of the others. Leaving such a region
// out of a save does not delete it from the file: the edit test below saves a filtered list and
// still reads back as many regions as the original had.
ImageAnnotation WithPoints(ImageAnnotation annotation) {
  auto& regions = annotation.regions;
  regions.erase(std::remove_if(regions.begin(), regions.end(),
                               [](const Region& r) { return r.regionPoints.empty(); }),
                regions.end());
  return annotation;
}

// Returns the path even when the save failed, so that calls can be nested. The failure is recorded
// here and the test goes on. The fixed time keeps the output independent of the clock.
std::string Written(const ImageAnnotation& annotation, const std::string& path) {
  PageWriteOptions options;
  options.now = "2030-01-01T00:00:00";
  const Status written = WritePageXml(annotation, path, options);
  EXPECT_TRUE(written.ok()) << written.reason();
  return path;
}

class CorpusPageTest : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps the test's body from running, so the tests below can take a
  // non-empty list and a working xmllint for granted.
  void SetUp() override {
    files_ = CorpusPages();
    if (files_.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus/page) is missing";
    if (!testing::HaveXmllint()) GTEST_SKIP() << "xmllint is missing";
  }
  std::vector<std::string> files_;
  // googletest builds a new fixture object for each test, so the tests don't share this folder.
  // Within one test, the same few names are overwritten from file to file.
  testing::TempDir dir_;
};

TEST_F(CorpusPageTest, RegionsPerElementAsXmllintCountsThem) {
  for (const std::string& file : files_) {
    const ReadOutcome read = ReadAnnotationXml(file);
    ASSERT_EQ(read.result, ReadResult::kRead) << file << ": " << read.reason;
    EXPECT_EQ(read.dialect, AnnotationDialect::kPage);
    EXPECT_EQ(read.format, "page") << file;
    std::map<std::string, int> byElement;
    for (const Region& region : read.annotation.regions) {
      // Types outside the table come from text regions in these files.
      const PageKind kind = PageKindOf(region.regionType);
      // Only the type "unknown" itself counts as UnknownRegion. A type for which the table gives
      // that element as its fallback is counted under TextRegion.
      ++byElement[kind.element == "UnknownRegion" && region.regionType != "unknown" ? "TextRegion"
                                                                                    : kind.element];
    }
    for (const char* element :
         {"TextRegion", "ImageRegion", "GraphicRegion", "TableRegion", "SeparatorRegion",
          "LineDrawingRegion", "NoiseRegion", "AdvertRegion", "ChemRegion", "UnknownRegion"}) {
      // Counted at any depth and in any namespace, so regions nested in other regions are included
      // and one query fits files of different versions.
      const std::string counted = testing::XPathValue(
          file, "count(//*[local-name()='" + std::string(element) + "'])");
      // Looking up an element that was not seen adds it with 0, which matches the "0" xmllint
      // prints.
      EXPECT_EQ(std::to_string(byElement[element]), counted) << file << " " << element;
    }
  }
}

// The bytes up to the root element's name, and those after the last tag.
std::pair<std::string, std::string> AroundRoot(const std::string& bytes) {
  // For "<?xml ...?>", a line end, "<PcGts ...>...</PcGts>" and a line end, the pair is the
  // declaration with its line end and the "<", then the final line end. A namespace prefix on the
  // root falls into the first part.
  return {bytes.substr(0, bytes.find("PcGts")), bytes.substr(bytes.rfind('>') + 1)};
}

TEST_F(CorpusPageTest, SavedUneditedIsTheSameDocument) {
  for (const std::string& file : files_) {
    const ReadOutcome read = ReadAnnotationXml(file);
    const std::string out = Written(WithPoints(read.annotation), dir_.File("same.xml"));
    // The canonical form evens out differences such as attribute order and quoting, so this
    // compares content. It also means that the time of 2030 passed by Written must not appear: a
    // save without edits leaves LastChange as it was.
    EXPECT_EQ(CanonicalXml(file), CanonicalXml(out)) << file;
    // What the tree does not hold stays too: the declaration as written
    // with the line end after it, and the file's last line end.
    EXPECT_EQ(AroundRoot(testing::ReadBytes(file)), AroundRoot(testing::ReadBytes(out))) << file;
  }
}

TEST_F(CorpusPageTest, AnEditChangesOnlyThatRegion) {
  for (const std::string& file : files_) {
    const ImageAnnotation read = WithPoints(ReadAnnotationXml(file).annotation);
    ASSERT_FALSE(read.regions.empty()) << file;
    // Re-marked: only the points of its Coords change.
    ImageAnnotation moved = read;
    std::vector<cv::Point>& points = moved.regions.back().regionPoints;
    // A shift by one pixel leaves the number of points and the shape alone, so the coordinates are
    // the edit.
    for (cv::Point& p : points) p += cv::Point(1, 1);
    const std::string out = Written(moved, dir_.File("moved.xml"));
    const ImageAnnotation again = ReadAnnotationXml(out).annotation;
    // Compared with the unfiltered count, because regions without points were not in the saved
    // list but remain in the document.
    ASSERT_EQ(again.regions.size(), ReadAnnotationXml(file).annotation.regions.size()) << file;
    std::string canonical = CanonicalXml(out);
    const std::string original = CanonicalXml(file);
    EXPECT_NE(canonical, original) << file;
    // Retyped and deleted: the region count and the type follow.
    ImageAnnotation edited = read;
    edited.regions.front().regionType = "caption";
    // With two or more regions the second goes and the retyped first stays: a, b, c becomes
    // caption, c. A file with a single region loses that one and is saved with an empty list,
    // which is why the type is checked below only when there was more than one.
    edited.regions.erase(edited.regions.begin() + (edited.regions.size() > 1 ? 1 : 0));
    const std::string editedOut = Written(edited, dir_.File("edited.xml"));
    // Filtered again before counting, since the regions without points are still in the file and
    // would be read back too.
    const ImageAnnotation back = WithPoints(ReadAnnotationXml(editedOut).annotation);
    ASSERT_EQ(back.regions.size(), edited.regions.size()) << file;
    if (edited.regions.size() > 0 && read.regions.size() > 1) {
      EXPECT_EQ(back.regions.front().regionType, "caption") << file;
    }
    // Files of the 2019 schema stay valid through every edit.
    const std::string head = Shell("head -c 600 '" + file + "'");
    // The version stands in the root element's namespace, near the start of the file. Files of
    // other versions skip the validation, as the schema at hand describes 2019 alone.
    if (head.find("2019-07-15") != std::string::npos) {
      const std::string schema =
          std::string(VELD_CORPUS_DIR) + "/../schemas/pagecontent-2019-07-15.xsd";
      for (const std::string& path : {out, editedOut}) {
        std::string report;
        EXPECT_TRUE(testing::ValidatesAgainst(schema, path, &report)) << file << ": " << report;
      }
    }
  }
}

// A file keeps the encoding its declaration names: its text read back is
// the text it held, whatever the encoding.
TEST(PageEncoding, AnEditedFileIsWrittenInTheEncodingItWasReadIn) {
  if (!testing::HaveXmllint()) GTEST_SKIP() << "xmllint is missing";
  // The same word takes one byte per special letter in ISO-8859-1 (FC, DF) and two in UTF-8 (C3
  // BC, C3 9F). Without a declared encoding, XML means UTF-8. The literals are split before the
  // "e" because it is a hex digit and would be read as part of the escape.
  const struct {
    const char* declaration;
    const char* text;  // "Grüße" in that encoding
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "Gr\xFC\xDF" "e"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"<?xml version=\"1.0\"?>", "Gr\xC3\xBC\xC3\x9F" "e"},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    const std::string file = dir.WriteBytes(
        "page.xml",
        std::string(c.declaration) +
            "\n<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">"
            "<Metadata><Creator>x</Creator><Created>2020-01-01T00:00:00</Created>"
            "<LastChange>2020-01-01T00:00:00</LastChange></Metadata>"
            "<Page imageFilename=\"a.jpg\" imageWidth=\"100\" imageHeight=\"100\">"
            "<TextRegion id=\"r1\"><Coords points=\"1,1 50,1 50,50 1,50\"/><TextEquiv><Unicode>" +
            c.text + "</Unicode></TextEquiv></TextRegion></Page></PcGts>\n");
    ImageAnnotation read = ReadAnnotationXml(file).annotation;
    ASSERT_EQ(read.regions.size(), 1u) << c.declaration;
    // A real edit is needed here, since a document without changes is written back as it was read
    // and would show little about encoding.
    read.regions[0].regionType = "caption";
    const std::string out = Written(read, dir.File("out.xml"));
    const std::string bytes = testing::ReadBytes(out);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with the declaration, unchanged.
    EXPECT_EQ(bytes.rfind(c.declaration, 0), 0u) << c.declaration;
    // The "<" after the text makes sure nothing follows it, and the raw bytes show the file's own
    // encoding. The XPath query below gives UTF-8 whatever the file uses, so its expected value is
    // the same in each case.
    EXPECT_NE(bytes.find(std::string("<Unicode>") + c.text + "<"), std::string::npos)
        << c.declaration << ": " << bytes;
    EXPECT_EQ(testing::XPathValue(out, "string(//*[local-name()='Unicode'])"),
              "Gr\xC3\xBC\xC3\x9F" "e")
        << c.declaration;
    EXPECT_EQ(testing::XPathValue(out, "string(//*[local-name()='TextRegion']/@type)"), "caption");
  }
}

// The document a page's regions were read from is kept as it was read: a
// save writes into it whatever became of the file on disk since, keeping
// all it holds that the tool does not show.
TEST(PageSave, AFileChangedOnDiskAfterTheLoadIsSavedFromTheDocumentRead) {
  testing::TempDir dir;
  const std::string original =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">"
      "<Metadata><Creator>ocr</Creator><Created>2020-01-01T00:00:00</Created>"
      "<LastChange>2020-01-01T00:00:00</LastChange></Metadata>"
      "<Page imageFilename=\"a.jpg\" imageWidth=\"100\" imageHeight=\"80\">"
      "<TextRegion id=\"r1\" type=\"heading\"><Coords points=\"1,1 50,1 50,20 1,20\"/>"
      "<TextEquiv><Unicode>Kapitel eins</Unicode></TextEquiv></TextRegion>"
      "<TextRegion id=\"r2\" type=\"paragraph\"><Coords points=\"1,30 90,30 90,70 1,70\"/>"
      "<TextLine id=\"l1\"><Coords points=\"2,31 89,31 89,40 2,40\"/>"
      "<TextEquiv><Unicode>Es war einmal</Unicode></TextEquiv></TextLine>"
      "<TextEquiv><Unicode>Es war einmal</Unicode></TextEquiv></TextRegion>"
      "</Page></PcGts>\n";
  const std::string source = dir.WriteBytes("page.xml", original);
  Document document;
  // The page has the image name and size that the XML states, and the load is expected to attach
  // the regions to it as page 0.
  testing::AddPlainPage(document, "a.jpg", {100, 80});
  const LoadResult loaded = LoadAnnotationFile(document, source);
  ASSERT_TRUE(loaded.status.ok()) << loaded.status.reason();
  ASSERT_EQ(loaded.page, 0);
  EXPECT_EQ(document.page(0).file.format, "page");
  // A copy taken before any save, to compare with what is read back from the saved file.
  const std::vector<Region> read = document.page(0).regions;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_FALSE(OverwritesChangedSource(document, 0, source)) << "unchanged on disk";

  // Another program writes the file: the regions' document is gone from disk.
  const std::string rewritten = "<PcGts><Page/></PcGts>\n";
  dir.WriteBytes("page.xml", rewritten);
  EXPECT_TRUE(OverwritesChangedSource(document, 0, source));
  // The source has changed, but this target is another file, so the save would not overwrite the
  // change.
  EXPECT_FALSE(OverwritesChangedSource(document, 0, dir.File("other.xml")));

  // Saved onto another file: every region, text and line of the document read.
  const Format& page = *FormatById("page");
  FormatOptions options;
  options.now = "2030-01-01T00:00:00";
  const std::string other = dir.File("other.xml");
  // The source on disk no longer holds a region, so what is written can only come from the
  // document kept in memory.
  const Status saved = SavePage(document, 0, other, page, options);
  ASSERT_TRUE(saved.ok()) << saved.reason();
  EXPECT_EQ(testing::ReadBytes(source), rewritten) << "the changed file is left as it is";
  const std::string bytes = testing::ReadBytes(other);
  // Nothing was edited: the document as read, to the byte, LastChange too.
  EXPECT_EQ(bytes, original);
  const ReadOutcome again = ReadAnnotationXml(other);
  ASSERT_EQ(again.result, ReadResult::kRead) << again.reason;
  ASSERT_EQ(again.annotation.regions.size(), read.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(again.annotation.regions[i].regionType, read[i].regionType) << i;
    EXPECT_EQ(again.annotation.regions[i].regionPoints, read[i].regionPoints) << i;
  }
  // Saving has a side effect: the page now belongs to the new file, and the later save back to the
  // source is a change of target again.
  EXPECT_EQ(document.page(0).file.path, other) << "saved there, the page's file is that one";

  // Saved back onto the changed file (the user said so): the same document.
  ASSERT_TRUE(SavePage(document, 0, source, page, options).ok());
  EXPECT_EQ(testing::ReadBytes(source), bytes);
}

TEST(PageTypes, TypesReadAndWrittenByTheTable) {
  const struct {
    const char* element;
    const char* type;
    const char* custom;
    const char* typeName;
  } cases[] = {
      {"TextRegion", "paragraph", "", "paragraph"},
      {"TextRegion", "header", "", "pageheader"},
      {"TextRegion", "heading", "structure {type:title;}", "title"},
      {"TextRegion", "heading", "readingOrder {index:2;} structure {type:subtitle;}", "subtitle"},
      {"TextRegion", "heading", "", "title"},
      {"TextRegion", "", "structure {type:page-number;}", "pagenumber"},
      {"TextRegion", "", "", "paragraph"},
      {"TextRegion", "credit", "", "credit"},
      {"TextRegion", "", "structure {type:MainZone;}", "MainZone"},
      {"GraphicRegion", "logo", "", "graphic"},
      {"SeparatorRegion", "", "", "separator"},
      {"UnknownRegion", "", "structure {type:license\\u0020plate;}", "license plate"},
      {"TextLine", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageTypeName(c.element, c.type, c.custom), c.typeName) << c.element << c.custom;
    // An element that is no region has no type to write back.
    if (*c.typeName == 0) continue;
    // Written as PageKindOf says, it reads back as itself.
    const PageKind kind = PageKindOf(c.typeName);
    // The round trip holds for the type name, not for the attributes: a GraphicRegion of type logo
    // is read as graphic, and from then on only "graphic" is carried.
    EXPECT_EQ(PageTypeName(kind.element, kind.type, WithStructureType("", kind.structure)),
              c.typeName);
  }
  // Only the type inside structure is replaced. Its other keys, here id:3, and the other groups
  // are kept.
  EXPECT_EQ(WithStructureType("readingOrder {index:0;} structure {type:heading; id:3;}", "title"),
            "readingOrder {index:0;} structure {type:title;id:3;}");
  // With an empty type, a structure group left without keys goes entirely, braces included.
  EXPECT_EQ(WithStructureType("structure {type:title;}", ""), "");
}

}  // namespace
}  // namespace veld
