// Page-content files of every schema version, converted to 2019 as `veld
// convert --to page` does, validated by xmllint against the 2019 schema,
// with their texts as they were; and saved in place in their own version.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "formats/format_table.h"
#include "formats/page_writer.h"
#include "support/temp_dir.h"
#include "support/xmllint.h"

namespace veld {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;
using testing::Shell;
using testing::TempDir;
using testing::XPathValue;

// The schema lies beside the corpus folder, so both tests that validate skip themselves when it is
// absent. The other tests do without it.
const std::string kSchema =
    std::string(VELD_CORPUS_DIR) + "/../schemas/pagecontent-2019-07-15.xsd";

std::string Fixture(const std::string& name) {
  return std::string(VELD_TEST_DATA_DIR) + "/page-versions/" + name;
}

// What `veld convert --to page` writes for `input`: its regions with points,
// into its own document given the 2019 schema.
Status Convert(const std::string& input, const std::string& output, std::string* unplaced) {
  const ReadOutcome read = ReadAnnotationXml(input);
  // A failed read comes back as an error carrying the reader's own reason, which the callers'
  // assertions print.
  if (read.result != ReadResult::kRead) return Status::Error(read.reason);
  FormatOptions options;
  // This flag is what moves the file to 2019. Left unset, as in the save-in-place test below, the
  // writer keeps the version the file came with.
  options.upgrade = true;
  options.now = "2030-01-01T00:00:00";
  // May be null when the caller has no use for the list, as in the test of moved attributes.
  options.unplaced = unplaced;
  ImageAnnotation annotation = read.annotation;
  return FormatById("page")->write(annotation, output, options);
}

// Validated as a reader of entities sees the file (xmllint's schema check
// refuses entity references it was not told to expand).
bool Validates(const std::string& path, std::string* report) {
  *report = Shell("xmllint --noent --noout --schema '" + kSchema + "' '" + path + "' 2>&1");
  // The verdict is read from xmllint's message, which is why stderr is merged into the output
  // above. A file that fails gets "fails to validate" after its path, so the search can't match
  // it, and the report still holds the reasons for the test to print.
  return report->find(path + " validates") != std::string::npos;
}

// Every text of the file as xmllint serialises it: references and line ends
// as they are written, blanks kept.
std::string Texts(const std::string& path, const char* element) {
  // Matching on local-name() leaves the namespace out, so one query serves an input of an older
  // version and its 2019 output alike. With stderr dropped, an element that neither file has gives
  // an empty string for both.
  return Shell(std::string("xmllint --xpath \"//*[local-name()='") + element + "']/text()\" '" +
               path + "' 2>/dev/null");
}

// The same texts as the file's bytes have them, references unexpanded.
std::vector<std::string> RawTexts(const std::string& path, const char* element) {
  const std::string bytes = ReadBytes(path);
  // Group 1 is an optional namespace prefix and group 2 the text, line breaks included:
  // "<pc:Unicode>a&amp;b</" gives "a&amp;b". The element must have no attributes to match.
  const std::regex pattern(std::string("<(\\w+:)?") + element + ">([^<]*)</");
  std::vector<std::string> texts;
  // The iterator refers to the bytes and the pattern without copying them, so both have to be
  // named locals that outlive the loop.
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    texts.push_back((*it)[2]);
  }
  return texts;
}

// The number comes back as text, hence the std::to_string on the expected side.
std::string Count(const std::string& path, const std::string& xpath) {
  return XPathValue(path, "count(" + xpath + ")");
}

struct VersionCase {
  const char* file;
  // What the conversion names as having no place in 2019 ("" for nothing).
  const char* unplaced;
  // The region elements the output holds: those of the input, and a table's
  // cells as regions of their own.
  int regions;
};

// The expected message is compared whole, so a second unplaced element in a file, or other
// wording, fails its row.
const VersionCase kVersions[] = {
    {"v2009-03-16.xml", "", 3},
    {"v2010-01-12.xml", "", 3},
    {"v2010-03-19.xml", "", 3},
    {"v2013-07-15.xml", "", 4},
    {"v2016-07-15.xml", "", 3},
    {"v2017-07-15-https.xml", "", 2},
    {"v2018-07-15.xml", "", 4},
    {"v2019-07-15.xml", "no place in 2019 PAGE for element \"Note\" in \"TextRegion\"", 2},
};

// The @id condition keeps out the reading order's references, such as RegionRefIndexed, whose
// names contain "Region" too but which point at a region through regionRef.
const char kRegionElements[] = "//*[contains(local-name(),'Region') and @id]";

TEST(PageVersions, EveryVersionConvertsToValid2019WithItsTextsExact) {
  if (!testing::HaveXmllint()) GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
  if (!fs::exists(kSchema)) GTEST_SKIP() << "no 2019 schema at " << kSchema;
  TempDir dir;
  for (const VersionCase& version : kVersions) {
    SCOPED_TRACE(version.file);
    const std::string input = Fixture(version.file);
    const std::string output = dir.File(version.file);
    // Declared inside the loop so that one version's message can't carry over into the next
    // comparison.
    std::string unplaced;
    const Status converted = Convert(input, output, &unplaced);
    // This ends the whole test, not just this round: without an output file, the checks below
    // would have nothing to look at.
    ASSERT_TRUE(converted.ok()) << converted.reason();
    std::string report;
    EXPECT_TRUE(Validates(output, &report)) << report;
    EXPECT_EQ(unplaced, version.unplaced);
    EXPECT_EQ(Count(output, kRegionElements), std::to_string(version.regions));
    for (const char* element : {"Unicode", "PlainText"}) {
      EXPECT_EQ(Texts(output, element), Texts(input, element)) << element;
      // Compared as lists, so the number of texts and their order count too. A reference rewritten
      // as the character it stands for changes these strings even though the parsed text is equal.
      EXPECT_EQ(RawTexts(output, element), RawTexts(input, element)) << element;
    }
    const std::string bytes = ReadBytes(output);
    // Older versions write an outline as Point elements. After conversion the coordinates have to
    // be in points attributes, with no element left behind.
    EXPECT_EQ(bytes.find("<Point"), std::string::npos);
    EXPECT_EQ(bytes.find("https://"), std::string::npos);
    // The closing quote asks for a value that ends with the version, as the namespace does. A
    // longer address that goes on to a schema file would not match.
    EXPECT_NE(bytes.find("pagecontent/2019-07-15\""), std::string::npos);
  }
}

TEST(PageVersions, MovedAttributesAndTableCellsTakeTheir2019Places) {
  if (!testing::HaveXmllint()) GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
  TempDir dir;
  struct Place {
    const char* file;
    const char* xpath;
    const char* value;
  };
  // string() of a missing node is empty, so a value that ended up elsewhere fails as "" against,
  // say, "black". The count of 0 for r1's own @textColour shows that the attribute was moved to
  // TextStyle and not copied there.
  const Place places[] = {
      {"v2009-03-16.xml", "string(//*[@id='r1']/*[local-name()='TextStyle']/@textColour)",
       "black"},
      {"v2009-03-16.xml", "string(//*[@id='r1']/*[local-name()='TextStyle']/@fontSize)", "10.5"},
      {"v2009-03-16.xml", "count(//*[@id='r1']/@textColour)", "0"},
      {"v2009-03-16.xml", "string(//*[@id='r1']/*[local-name()='Coords']/@points)",
       "100,100 900,100 900,400 100,400"},
      // A point past the page's edge, as the schema has none negative.
      {"v2009-03-16.xml", "string(//*[@id='r2']/*[local-name()='Coords']/@points)",
       "100,500 900,500 900,900 0,900"},
      {"v2009-03-16.xml", "string(//*[@id='r1']/@primaryScript)", "Latn - Latin"},
      {"v2010-03-19.xml", "string(//*[@id='l1']/*[local-name()='Baseline']/@points)",
       "110,150 890,150"},
      {"v2010-03-19.xml", "string(//*[@id='g1']/*[local-name()='Coords']/@points)",
       "110,110 130,110 130,160"},
      {"v2013-07-15.xml", "local-name(//*[@id='c1'])", "TextRegion"},
      {"v2013-07-15.xml", "string(//*[@id='c2']//*[local-name()='TableCellRole']/@columnIndex)",
       "1"},
      {"v2013-07-15.xml", "count(//*[@id='c1']/*[local-name()='TextLine'])", "1"},
      {"v2013-07-15.xml",
       "string(//*[@id='c1']//*[local-name()='UserAttribute'][@name='CornerPts']/@value)",
       "0 1 2 3"},
      {"v2013-07-15.xml",
       "string(//*[@id='c1']//*[local-name()='UserAttribute'][@name='leftBorderVisible']/@value)",
       "true"},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(std::string(place.file) + " " + place.xpath);
    const std::string output = dir.File(place.file);
    // Thirteen rows share three files: the first row of a file converts it and the later ones
    // query the same output. The rows' order therefore doesn't matter.
    if (!fs::exists(output)) {
      const Status converted = Convert(Fixture(place.file), output, nullptr);
      ASSERT_TRUE(converted.ok()) << converted.reason();
    }
    EXPECT_EQ(XPathValue(output, place.xpath), place.value);
  }
}

TEST(PageVersions, CorpusFilesConvertToValid2019WithTheirTextsExact) {
  if (!testing::HaveXmllint()) GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
  const fs::path folder = fs::path(VELD_CORPUS_DIR) / "page";
  // Either one missing skips the test, since a conversion without the schema could not be judged
  // and an absent folder would make the iterator below throw.
  if (!fs::exists(kSchema) || !fs::is_directory(folder)) {
    GTEST_SKIP() << "no shared corpus and schema beside the checkout (" << folder << ")";
  }
  TempDir dir;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().string());
    const std::string output = dir.File(entry.path().filename());
    std::string unplaced;
    const Status converted = Convert(entry.path(), output, &unplaced);
    ASSERT_TRUE(converted.ok()) << converted.reason();
    std::string report;
    EXPECT_TRUE(Validates(output, &report)) << report;
    for (const char* element : {"Unicode", "PlainText"}) {
      // Unlike the fixtures above, these files are compared through xmllint alone, not by their
      // raw bytes.
      EXPECT_EQ(Texts(output, element), Texts(entry.path(), element)) << element;
    }
    ++files;
  }
  // An empty folder would run no round of the loop and pass without having checked a file.
  EXPECT_GT(files, 0);
}

TEST(PageVersions, SavedInPlaceAFileKeepsItsVersionAndItsPointElements) {
  const std::string input = Fixture("v2010-03-19.xml");
  const ReadOutcome read = ReadAnnotationXml(input);
  ASSERT_EQ(read.result, ReadResult::kRead) << read.reason;
  ImageAnnotation annotation = read.annotation;
  // Two kinds of change go into one save: new points for a region the file already has, and below
  // a region it has never held, which the writer must build from nothing.
  annotation.regions[0].regionPoints = {{150, 100}, {950, 100}, {950, 420}, {150, 420}};
  Region added("image", "", {{10, 2000}, {500, 2000}, {500, 2500}, {10, 2500}});
  annotation.regions.push_back(added);
  TempDir dir;
  const std::string output = dir.File("kept.xml");
  // upgrade stays unset here, which is what keeps the 2010 version.
  FormatOptions options;
  options.now = "2030-01-01T00:00:00";
  ASSERT_TRUE(FormatById("page")->write(annotation, output, options).ok());
  const std::string before = ReadBytes(input);
  const std::string after = ReadBytes(output);
  EXPECT_NE(after.find("pagecontent/2010-03-19"), std::string::npos);
  // Looked for in the whole file: neither the edited region nor the added one may take the
  // attribute form of later schemas.
  EXPECT_EQ(after.find("points="), std::string::npos);
  EXPECT_NE(after.find("<Point x=\"150\" y=\"100\"/>"), std::string::npos);
  // The last corner of the added region, while the line above checks the first corner of the
  // edited one.
  EXPECT_NE(after.find("<Point x=\"10\" y=\"2500\"/>"), std::string::npos);
  // The text lines, words and glyphs of the edited region keep their bytes.
  const std::size_t line = before.find("<TextLine id=\"l1\">");
  const std::size_t end = before.find("</TextRegion>");
  // Checked before use, because substr throws when its start is past the end of the string.
  ASSERT_NE(line, std::string::npos);
  // The slice runs from the opening tag of l1 to the first closing TextRegion, so the blanks
  // between the elements must survive as well.
  EXPECT_NE(after.find(before.substr(line, end - line)), std::string::npos);
}

TEST(PageVersions, ARetypeLeavesNothingThatStatesTheOldType) {
  if (!testing::HaveXmllint()) GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
  struct Retype {
    const char* file;
    const char* id;
    const char* to;
    const char* element;
    const char* type;    // @type afterwards
    const char* custom;  // @custom afterwards
  };
  // Title and subtitle both become @type heading, so @custom has to tell them apart, while
  // paragraph has a @type of its own and leaves @custom empty. An ImageRegion is expected without
  // @type. The readingOrder entry is no statement of type and stays through both retypes of t1.
  const Retype cases[] = {
      {"v2019-07-15.xml", "r1", "paragraph", "TextRegion", "paragraph", ""},
      {"v2019-07-15.xml", "r2", "title", "TextRegion", "heading", "structure {type:title;}"},
      {"v2013-07-15.xml", "t1", "pagefooter", "TextRegion", "footer", "readingOrder {index:0;}"},
      {"v2013-07-15.xml", "t1", "image", "ImageRegion", "", "readingOrder {index:0;}"},
      {"v2016-07-15.xml", "r_a", "subtitle", "TextRegion", "heading",
       "structure {type:subtitle;}"},
  };
  TempDir dir;
  for (const Retype& retype : cases) {
    SCOPED_TRACE(std::string(retype.file) + " " + retype.id + " to " + retype.to);
    const ReadOutcome read = ReadAnnotationXml(Fixture(retype.file));
    ASSERT_EQ(read.result, ReadResult::kRead) << read.reason;
    ImageAnnotation annotation = read.annotation;
    const std::string output = dir.File(std::string(retype.id) + retype.to + ".xml");
    // The regions are read in document order; find the one of that id by
    // writing each type once and looking.
    bool found = false;
    for (std::size_t i = 0; i < annotation.regions.size() && !found; ++i) {
      // A fresh copy for each try, so that one region alone differs from the file as read.
      ImageAnnotation edited = annotation;
      edited.regions[i].regionType = retype.to;
      FormatOptions options;
      options.now = "2030-01-01T00:00:00";
      ASSERT_TRUE(FormatById("page")->write(edited, output, options).ok());
      const std::string id = std::string("//*[@id='") + retype.id + "']";
      // A try that retyped some other region leaves this id with its old element or @type, and the
      // loop goes on. A wrong element or @type from the writer also ends up here, so it shows as
      // found being false and not as a mismatch of values.
      if (XPathValue(output, "local-name(" + id + ")") != retype.element) continue;
      if (XPathValue(output, "string(" + id + "/@type)") != retype.type) continue;
      found = true;
      EXPECT_EQ(XPathValue(output, "string(" + id + "/@custom)"), retype.custom);
      const ReadOutcome back = ReadAnnotationXml(output);
      // The same index is used after reading back, so this also relies on the save keeping the
      // regions' order.
      EXPECT_EQ(back.annotation.regions[i].regionType, retype.to);
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace veld
