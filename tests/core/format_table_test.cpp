// The formats table: which row reads a file, what the save dialog offers and
// writes, and the kinds of failure a read reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/format_table.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

TEST(FormatTable, TheSaveDialogOffersTheWrittenFormatsInTheirOrder) {
  EXPECT_EQ(SaveDialogFilter(),
            "MyType Files (*.xml)|*.xml|All Files (*.*)|*.*|PAGE XML (*.xml)|*.xml||");
  // Entries count the filter's description and pattern pairs from 0: entry 0 is the "MyType" pair,
  // 1 is "All Files" and 2 is "PAGE XML". "All Files" names no format of its own, and a save
  // through it writes "veld".
  const struct {
    int entry;
    const char* format;
  } cases[] = {{0, "veld"}, {1, "veld"}, {2, "page"}};
  for (const auto& c : cases) {
    const Format* format = FormatOfSaveEntry(c.entry);
    // Stops the test on a null row, as the next two checks read through the pointer.
    ASSERT_NE(format, nullptr) << c.entry;
    EXPECT_STREQ(format->id, c.format) << c.entry;
    EXPECT_NE(format->write, nullptr) << c.entry;
  }
  // The filter has three pairs, so 3 is the first entry past its end; outside 0 to 2 the answer is
  // null, not a default format.
  EXPECT_EQ(FormatOfSaveEntry(3), nullptr);
  EXPECT_EQ(FormatOfSaveEntry(-1), nullptr);
  // The way back is not one to one: "veld" is written by entries 0 and 1 and gives 0.
  EXPECT_EQ(SaveEntryOf("page"), 2);
  EXPECT_EQ(SaveEntryOf("veld"), 0);
  EXPECT_EQ(SaveEntryOf("polygon"), 0) << "a format the dialog does not write: the first entry";
  EXPECT_EQ(FormatById("polygon")->write, nullptr) << "read only";
  EXPECT_EQ(FormatById("nonsense"), nullptr);
}

TEST(FormatTable, AFileIsReadByTheRowItsBytesBelongTo) {
  testing::TempDir dir;
  // All the names end in .xml, so only the content can tell the rows apart. The first two even
  // share the root <annotation>: with <imageName> inside it the file goes to "veld", with
  // <filename> to "polygon". A file that is refused carries an empty format.
  const struct {
    const char* name;
    const char* bytes;
    ReadResult result;
    const char* format;
    Status::Kind kind;
  } cases[] = {
      {"own.xml",
       "<annotation><imageName>a.jpg</imageName><imageWidth>10</imageWidth>"
       "<imageHeight>10</imageHeight></annotation>",
       ReadResult::kRead, "veld", Status::Kind::kOk},
      {"polygon.xml", "<annotation><filename>a.jpg</filename></annotation>", ReadResult::kRead,
       "polygon", Status::Kind::kOk},
      {"page.xml",
       "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">"
       "<Page imageFilename=\"a.jpg\" imageWidth=\"10\" imageHeight=\"10\"/></PcGts>",
       ReadResult::kRead, "page", Status::Kind::kOk},
      {"words.xml", "just words", ReadResult::kRefused, "", Status::Kind::kMalformed},
  };
  for (const auto& c : cases) {
    const ReadOutcome read = ReadAnnotationXml(dir.WriteBytes(c.name, c.bytes));
    EXPECT_EQ(read.result, c.result) << c.name << ": " << read.reason;
    EXPECT_EQ(read.format, c.format) << c.name;
    EXPECT_EQ(read.kind, c.kind) << c.name;
  }
  // What cannot be read at all says why as a kind of its own.
  EXPECT_EQ(ReadAnnotationXml(dir.File("none.xml")).kind, Status::Kind::kMissing);
  // A folder is there, so it is not kMissing, and it has no text to parse, so it is not kMalformed
  // as the plain words above are.
  std::filesystem::create_directory(dir.File("folder.xml"));
  EXPECT_EQ(ReadAnnotationXml(dir.File("folder.xml")).kind, Status::Kind::kRefused);
}

}  // namespace
}  // namespace veld
