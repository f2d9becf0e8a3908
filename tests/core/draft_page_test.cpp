// Drafts by the real layout engine: a real page against the regions a
// person sees on it (loosely, so that another version of the engine does
// not break it without cause), bad pages, and `veld draft` end to end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "commands/draft_command.h"
#include "drafting/draft_page.h"
#include "formats/format_table.h"
#include "model/box_iou.h"
#include "support/printed_command.h"
#include "support/crafted_images.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::TempDir;

// Its stem, congress-letter, names the output: the runs below look for congress-letter.xml in each
// output folder.
const std::string kLetter = std::string(VELD_TEST_DATA_DIR) + "/draft/congress-letter.jpg";

// A fatal ASSERT cannot stand in a function that returns a value, so a failed open is only
// recorded here with its reason. The pointer may then be null, and each caller must assert it
// before use.
std::unique_ptr<LayoutEngine> Engine() {
  std::unique_ptr<LayoutEngine> engine;
  const Status opened = LayoutEngine::Open("eng", &engine);
  EXPECT_TRUE(opened.ok()) << opened.reason();
  return engine;
}

TEST(DraftImageFile, FindsTheParagraphsOfARealPage) {
  std::unique_ptr<LayoutEngine> engine = Engine();
  ASSERT_TRUE(engine);
  ImageAnnotation draft;
  const Status drafted = DraftImageFile(*engine, kLetter, DraftStyle(), &draft);
  ASSERT_TRUE(drafted.ok()) << drafted.reason();
  EXPECT_EQ(draft.imageName, "congress-letter.jpg");
  EXPECT_EQ(draft.imageWidth, "840");
  EXPECT_EQ(draft.imageHeight, "860");
  // The paragraphs as a person marks them on this page of 1871 (a letter
  // of transmittal and the letter it sends).
  const cv::Rect paragraphs[] = {
      {45, 25, 736, 49},   {43, 121, 738, 38},  {44, 209, 442, 23}, {42, 236, 736, 112},
      {362, 426, 391, 46}, {40, 473, 742, 156}, {38, 630, 736, 135},
  };
  // Counts marked paragraphs, not drafted regions: the break lets a paragraph count once however
  // many regions overlap it, while one region may still serve two paragraphs.
  int found = 0;
  for (const cv::Rect& paragraph : paragraphs) {
    for (const Region& region : draft.regions) {
      // A half overlap leaves room for slack edges. For the first paragraph, 736 x 49, a region of
      // the same width but 98 high that covers it scores 49/98 = 0.5 and still counts.
      if (BoxIoU(paragraph, BoundingBoxOf(region.regionPoints)) >= 0.5) {
        ++found;
        break;
      }
    }
  }
  // Two of the seven may be missed. The bounds on the number of regions below catch what this
  // count cannot see: a page cut into many scraps, or merged into a few large blocks.
  EXPECT_GE(found, 5) << "of 7";
  EXPECT_GE(draft.regions.size(), 6u);
  EXPECT_LE(draft.regions.size(), 14u);
}

TEST(DraftImageFile, NamesWhatIsWrongWithABadPage) {
  TempDir dir;
  std::unique_ptr<LayoutEngine> engine = Engine();
  ASSERT_TRUE(engine);
  // Each row becomes a file of that name holding those bytes. A new row needs a kind and a part of
  // the reason, or an empty string where the wording does not matter.
  struct Case {
    std::string name;
    std::string bytes;
    Status::Kind kind;   // kOk: drafted
    const char* reason;  // a part of the reason
  } const cases[] = {
      {"no-image.jpg", "this is no image", Status::Kind::kMalformed, ""},
      {"one-pixel.png", testing::Encode(".png", cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(255))),
       Status::Kind::kRefused, "1 x 1 pixels, too small"},
      {"huge.png", testing::PngClaiming(30000, 30000), Status::Kind::kRefused, "30000 x 30000"},
      {"blank.png", testing::Encode(".png", cv::Mat(800, 600, CV_8UC3, cv::Scalar::all(255))),
       Status::Kind::kOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageAnnotation draft;
    // A mark to show whether the draft was written to: a page that fails must leave the caller's
    // annotation as it was.
    draft.imageName = "untouched";
    const Status status = DraftImageFile(*engine, dir.WriteBytes(c.name, c.bytes), DraftStyle(), &draft);
    EXPECT_EQ(status.kind(), c.kind) << status.reason();
    // Searching for an empty string finds it at position 0, so rows with an empty reason pass
    // whatever the status says, the drafted one included.
    EXPECT_NE(status.reason().find(c.reason), std::string::npos) << status.reason();
    if (c.kind == Status::Kind::kOk) {
      // A page without content is a success with no regions, not an error. The width is 600
      // because cv::Mat takes rows first: 800 rows by 600 columns.
      EXPECT_TRUE(draft.regions.empty());
      EXPECT_EQ(draft.imageWidth, "600");
    } else {
      EXPECT_EQ(draft.imageName, "untouched");
    }
  }
  // The null draft is deliberate: a missing image has to be reported before anything is written
  // through the pointer.
  EXPECT_EQ(DraftImageFile(*engine, dir.File("none.jpg"), DraftStyle(), nullptr).kind(),
            Status::Kind::kMissing);
}

// The languages are joined by a plus sign, and only the one whose data is absent may be named. The
// reason must give both the file, xqz.traineddata, and the package that brings it, must not
// mention eng, and the engine pointer must stay null.
TEST(LayoutEngine, NamesTheTraineddataThatIsMissing) {
  std::unique_ptr<LayoutEngine> engine;
  const Status status = LayoutEngine::Open("eng+xqz", &engine);
  EXPECT_EQ(status.kind(), Status::Kind::kMissing);
  EXPECT_NE(status.reason().find("xqz.traineddata"), std::string::npos) << status.reason();
  EXPECT_NE(status.reason().find("tesseract-ocr-xqz"), std::string::npos) << status.reason();
  EXPECT_EQ(status.reason().find("eng.traineddata"), std::string::npos) << status.reason();
  EXPECT_FALSE(engine);
}

// What a run printed.
using testing::Printed;

Printed Draft(const std::vector<std::string>& args) { return testing::RunPrinting(RunDraft, args); }

// Three inputs give one file: the first letter is drafted, the bad image fails by itself, and the
// second letter would write to the same congress-letter.xml, so it is turned away. Any failed page
// makes the exit code 1, yet the good page is still written.
TEST(RunDraft, WritesAFileForEachPageAndNamesThePagesThatFailed) {
  TempDir dir;
  const std::string bad = dir.WriteBytes("bad.jpg", "no image");
  const std::string out = dir.File("out");
  const Printed run = Draft({"--output", out, "--jobs", "2", kLetter, bad, kLetter});
  EXPECT_EQ(run.exit, 1);
  // Comparing the whole set also shows that the bad page left no file behind and that nothing
  // temporary remains in the folder.
  EXPECT_EQ(testing::NamesIn(out), std::set<std::string>{"congress-letter.xml"});
  EXPECT_NE(run.err.find("veld draft: " + bad + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("another image of the same stem"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Drafted 1 of 3 pages into veld"), std::string::npos) << run.out;
  // Reads the draft back through the ordinary reader, so the file must be valid in the program's
  // own format and not merely exist.
  const ReadOutcome read = ReadAnnotationXml(out + "/congress-letter.xml");
  ASSERT_EQ(read.result, ReadResult::kRead) << read.reason;
  EXPECT_EQ(read.format, "veld");
  EXPECT_GE(read.annotation.regions.size(), 6u);

  // One worker or several: the same bytes.
  const std::string one = dir.File("one");
  // The same page goes through one worker and then three. The second run also gets a path ending
  // in .jpgx, which fails and turns the exit code to 1; the letter's file must come out byte for
  // byte the same in spite of that neighbour.
  EXPECT_EQ(Draft({"--jobs", "1", "--output", one, kLetter}).exit, 0);
  const std::string two = dir.File("two");
  EXPECT_EQ(Draft({"--jobs", "3", "--output", two, kLetter, kLetter + "x"}).exit, 1);
  EXPECT_EQ(testing::ReadBytes(one + "/congress-letter.xml"),
            testing::ReadBytes(two + "/congress-letter.xml"));
  const std::string page = dir.File("page");
  EXPECT_EQ(Draft({"--to", "page", "--output", page, kLetter}).exit, 0);
  EXPECT_EQ(FormatOfFile(page + "/congress-letter.xml"), "page");
}

TEST(RunDraft, WritesCocoOnceAtTheEndAndNothingWhenTheEngineCannotStart) {
  TempDir dir;
  // For coco the output is one file that holds the pages together, so --output names a file here
  // and not a folder as in the other formats.
  const std::string coco = dir.File("drafts.json");
  const Printed run = Draft({"--to", "coco", "--output", coco, "--level", "block", kLetter});
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_NE(testing::ReadBytes(coco).find("\"congress-letter.jpg\""), std::string::npos);

  // With a language that has no data the run must stop before it makes the output folder;
  // otherwise a failed start would leave an empty folder behind.
  const std::string out = dir.File("out");
  const Printed missing = Draft({"--lang", "xqz", "--output", out, kLetter});
  EXPECT_EQ(missing.exit, 1);
  EXPECT_NE(missing.err.find("xqz.traineddata"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(out));

  // A file where the output folder must go.
  const std::string file = dir.WriteBytes("file", "x");
  // A regular file as the parent makes creating the folder fail whatever the user's rights, which
  // a read-only folder would not do for root.
  const Printed blocked = Draft({"--output", file + "/sub", kLetter});
  EXPECT_EQ(blocked.exit, 1);
  EXPECT_NE(blocked.err.find("cannot make the folder"), std::string::npos) << blocked.err;
}

// Drafts the same letter twice, plainly and with --like, and compares the number of regions. The
// job's example must pull the style towards coarser regions.
TEST(RunDraft, FitsTheDraftToAJobsCorrectedPagesWithLike) {
  TempDir dir;
  // A job that marks the whole letter as one region, and the page again.
  const std::string job = dir.File("job");
  std::filesystem::create_directories(job);
  std::filesystem::copy_file(kLetter, job + "/p1.jpg");
  std::filesystem::copy_file(kLetter, job + "/p2.jpg");
  // The one region is the union of the last three paragraphs marked in the first test: left 38,
  // top 426, right 40 + 742 = 782, bottom 630 + 135 = 765. A style that keeps those paragraphs
  // apart therefore matches the example badly.
  const std::string whole =
      "<annotation><imageName>p1.jpg</imageName><imageWidth>840</imageWidth>"
      "<imageHeight>860</imageHeight><textRegion><regionID>0</regionID>"
      "<regionType>paragraph</regionType><regionCoordinate>38,426,782,426,782,765,38,765"
      "</regionCoordinate></textRegion></annotation>\n";
  dir.WriteBytes("job/p1.xml", whole);
  const std::string plain = dir.File("plain"), fitted = dir.File("fitted");
  ASSERT_EQ(Draft({"--output", plain, kLetter}).exit, 0);
  const Printed run = Draft({"--like", job, "--output", fitted, kLetter});
  ASSERT_EQ(run.exit, 0) << run.err;
  // Only p1 has an annotation beside it. The count of 1 shows that p2, an image without one, is
  // passed over and not taken for a page with no regions.
  EXPECT_NE(run.err.find("fitted to 1 page of " + job), std::string::npos) << run.err;
  const ReadOutcome before = ReadAnnotationXml(plain + "/congress-letter.xml");
  const ReadOutcome after = ReadAnnotationXml(fitted + "/congress-letter.xml");
  EXPECT_LT(after.annotation.regions.size(), before.annotation.regions.size());
  // A folder without a corrected page is named.
  const Printed none = Draft({"--like", dir.File("plain"), "--output", fitted, kLetter});
  // The folder plain holds a drafted XML file but no image, so there is nothing to fit to. That
  // ends the run with 1 and does not fall back to the default style.
  EXPECT_EQ(none.exit, 1);
  EXPECT_NE(none.err.find("no page image there has an annotation file"), std::string::npos)
      << none.err;
}

TEST(RunDraft, RefusesAWrongCommandLine) {
  // Each row breaks the command line in its own way: no output, no page, an unknown format, level
  // or flag, zero jobs, and a flag without its value. Rows must not be empty, since the failure
  // message uses args.front().
  const std::vector<std::vector<std::string>> wrong = {
      {kLetter},
      {"--output", "x"},
      {"--to", "polygon", "--output", "x", kLetter},
      {"--level", "line", "--output", "x", kLetter},
      {"--jobs", "0", "--output", "x", kLetter},
      {"--frobnicate", "--output", "x", kLetter},
      {"--output"},
  };
  for (const std::vector<std::string>& args : wrong) {
    const Printed run = Draft(args);
    // Exit code 2 is for a command line that cannot be understood, apart from 1 for a run that
    // started and failed.
    EXPECT_EQ(run.exit, 2) << args.front();
    EXPECT_NE(run.err.find("usage: veld draft"), std::string::npos) << run.err;
  }
  EXPECT_EQ(Draft({"--help"}).exit, 0);
}

}  // namespace
}  // namespace veld
