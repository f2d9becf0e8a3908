// A retype that would drop what a page-content file holds for a text region
// (its lines, words and text) is asked first, naming what goes; Cancel keeps
// the region as it is. The marker asks through its RetypeQuestion, answered
// here by the rule the application uses, with the user's answers scripted.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "commands/load_annotations.h"
#include "commands/save_command.h"
#include "formats/format_table.h"
#include "formats/page_retype_question.h"
#include "formats/page_writer.h"
#include "marking/region_marker.h"
#include "model/document.h"
#include "support/document_views.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

// One page of 600 x 800, the size of the canvas's one cell: canvas pixels
// are its pixels. r1 a paragraph of two lines and three words, r2 a caption
// with its text only, r3 an image, r4 a table with a text cell.
const char kPageFile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">\n"
    "  <Metadata><Creator>ocr</Creator><Created>2020-01-01T00:00:00</Created>"
    "<LastChange>2020-01-01T00:00:00</LastChange></Metadata>\n"
    "  <Page imageFilename=\"a.jpg\" imageWidth=\"600\" imageHeight=\"800\">\n"
    "    <TextRegion id=\"r1\" type=\"paragraph\">\n"
    "      <Coords points=\"10,10 200,10 200,100 10,100\"/>\n"
    "      <TextLine id=\"l1\"><Coords points=\"12,12 190,12 190,40 12,40\"/>\n"
    "        <Word id=\"w1\"><Coords points=\"12,12 90,12 90,40 12,40\"/>"
    "<TextEquiv><Unicode>Es</Unicode></TextEquiv></Word>\n"
    "        <Word id=\"w2\"><Coords points=\"100,12 190,12 190,40 100,40\"/>"
    "<TextEquiv><Unicode>war</Unicode></TextEquiv></Word>\n"
    "        <TextEquiv><Unicode>Es war</Unicode></TextEquiv></TextLine>\n"
    "      <TextLine id=\"l2\"><Coords points=\"12,50 190,50 190,90 12,90\"/>\n"
    "        <Word id=\"w3\"><Coords points=\"12,50 190,50 190,90 12,90\"/>"
    "<TextEquiv><Unicode>einmal</Unicode></TextEquiv></Word>\n"
    "        <TextEquiv><Unicode>einmal</Unicode></TextEquiv></TextLine>\n"
    "      <TextEquiv><Unicode>Es war einmal</Unicode></TextEquiv>\n"
    "    </TextRegion>\n"
    "    <TextRegion id=\"r2\" type=\"caption\">\n"
    "      <Coords points=\"10,200 200,200 200,300 10,300\"/>\n"
    "      <TextEquiv><Unicode>Bild 1</Unicode></TextEquiv>\n"
    "    </TextRegion>\n"
    "    <ImageRegion id=\"r3\"><Coords points=\"300,10 500,10 500,200 300,200\"/></ImageRegion>\n"
    "    <TableRegion id=\"r4\"><Coords points=\"300,400 500,400 500,600 300,600\"/>\n"
    "      <TextRegion id=\"r5\"><Coords points=\"310,410 390,410 390,490 310,490\"/>\n"
    "        <TextEquiv><Unicode>Zelle</Unicode></TextEquiv></TextRegion>\n"
    "    </TableRegion>\n"
    "  </Page>\n"
    "</PcGts>\n";

class RetypeDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::AddPlainPage(document_, "a.jpg", {600, 800});
    file_ = dir_.WriteBytes("a.xml", kPageFile);
    const LoadResult loaded = LoadAnnotationFile(document_, file_);
    ASSERT_TRUE(loaded.status.ok()) << loaded.status.reason();
    ASSERT_EQ(document_.page(0).regions.size(), 5u);
  }

  const Region& region(int i) const { return document_.page(0).regions[i]; }

  Document document_;
  testing::TempDir dir_;
  std::string file_;
};

TEST_F(RetypeDropTest, WhatARetypeDropsFromTheFileAsRead) {
  const struct {
    int region;
    const char* type;
    int textLines;
    int words;
    bool text;
    const char* question;  // a part of it; "" for none asked
  } cases[] = {
      {0, "image", 2, 3, true,
       "Retyping this region to \"image\" drops its 2 text lines and 3 words, with their text, "
       "from its page-content file"},
      {0, "table", 2, 3, true, "to \"table\" drops its 2 text lines and 3 words"},
      {0, "caption", 0, 0, false, ""},  // still a text region
      {0, "title", 0, 0, false, ""},
      {1, "separator", 0, 0, true, "to \"separator\" drops its text from"},
      {2, "paragraph", 0, 0, false, ""},  // an image holds nothing of its own
      {3, "image", 0, 0, false, ""},      // the cell is a region: it stays
      {4, "graphic", 0, 0, true, "drops its text"},
  };
  for (const auto& c : cases) {
    const PageRetypeDrop drop = WhatRetypeDrops(region(c.region), c.type);
    EXPECT_EQ(drop.textLines, c.textLines) << c.region << " to " << c.type;
    EXPECT_EQ(drop.words, c.words) << c.region << " to " << c.type;
    EXPECT_EQ(drop.text, c.text) << c.region << " to " << c.type;
    const std::string question = RetypeDropQuestion(region(c.region), c.type);
    if (*c.question == 0) {
      EXPECT_EQ(question, "") << c.region << " to " << c.type;
    } else {
      EXPECT_NE(question.find(c.question), std::string::npos) << question;
      EXPECT_NE(question.find("Cancel keeps the region as it is."), std::string::npos);
    }
  }
  // Retyped already (not saved): what goes is still what the file holds.
  document_.RetypeRegion(0, 0, "image");
  EXPECT_EQ(WhatRetypeDrops(region(0), "chart").textLines, 2);
  EXPECT_FALSE(WhatRetypeDrops(region(0), "paragraph").any()) << "back to a text region";
  // A region of no file drops nothing.
  EXPECT_FALSE(WhatRetypeDrops(Region("paragraph", "", {{1, 1}, {5, 5}}), "image").any());
}

// The marker asks before every retype that drops something, by the middle
// button and by a re-mark with another type; the answers are the user's.
TEST_F(RetypeDropTest, TheMarkerAsksBeforeARetypeDropsLinesAndCancelKeepsAll) {
  testing::ScriptedChooser chooser;
  testing::RecordingWindow window;
  std::vector<std::string> asked;
  std::deque<bool> answers;
  PageRetypeQuestion question([&](const std::string& text) {
    asked.push_back(text);
    const bool answer = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  });
  RegionMarker marker(document_, chooser, question, window);
  const std::vector<cv::Point> r1Points = region(0).regionPoints;
  const auto retype = [&](cv::Point at, int type) {
    marker.OnMouse(kLeftButtonDown, at.x, at.y);
    ASSERT_EQ(marker.state(), kSelected);
    chooser.script = {type};
    marker.OnMouse(kMiddleButtonDown, at.x, at.y);
    EXPECT_EQ(marker.state(), kIdle);
  };

  // r1 to an image, cancelled: asked once, naming what goes; all kept.
  answers = {false};
  retype({100, 50}, 10);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("2 text lines and 3 words"), std::string::npos) << asked[0];
  EXPECT_EQ(region(0).regionType, "paragraph");
  EXPECT_FALSE(document_.changed(0)) << "a cancelled retype is no edit";

  // Re-marked on its page as an image, cancelled: neither type nor box change.
  answers = {false};
  marker.OnMouse(kLeftButtonDown, 100, 50);
  marker.OnMouse(kLeftButtonDown, 20, 20);
  chooser.script = {10};
  marker.OnMouse(kLeftButtonDown, 150, 90);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(region(0).regionType, "paragraph");
  EXPECT_EQ(region(0).regionPoints, r1Points);

  // To a caption, and the image r3 to a paragraph: nothing drops, nothing asked.
  retype({100, 50}, 9);
  retype({400, 100}, 1);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(region(0).regionType, "caption");
  EXPECT_EQ(region(2).regionType, "paragraph");

  // r1 to an image, agreed: retyped, and the save drops its lines and text.
  answers = {true};
  retype({100, 50}, 10);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(region(0).regionType, "image");
  FormatOptions options;
  options.now = "2030-01-01T00:00:00";
  ASSERT_TRUE(SavePage(document_, 0, file_, *FormatById("page"), options).ok());
  const std::string saved = testing::ReadBytes(file_);
  EXPECT_NE(saved.find("<ImageRegion id=\"r1\">"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("<TextLine id=\"l1\">"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Es war einmal"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Bild 1"), std::string::npos) << "the other regions keep theirs";
}

}  // namespace
}  // namespace veld
