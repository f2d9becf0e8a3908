#include "commands/open_job.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/save_command.h"
#include "support/crafted_images.h"
#include "support/job_files.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::TempDir;

// Every kind of page a job folder holds, opened at once: each problem is in
// the one list, none stops the others, and each page's file is the one
// beside its image, marked not read where it could not be read.
TEST(OpenJob, OpensEveryPageWithItsFileAndListsEveryProblem) {
  TempDir dir;
  for (const char* image : {"a.jpg", "b.png", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "h.jpg"}) {
    testing::WriteSmallPage(dir, image);
  }
  testing::WriteOwnFile(dir, "a.xml", "a.jpg", 2);
  dir.WriteBytes("b.xml", testing::PageFileOf("b.png"));
  dir.WriteBytes("d.xml", "<mets><fileSec/></mets>\n");
  testing::WriteOwnFile(dir, "e.xml", "other.jpg", 3);
  const std::string whole = testing::ReadBytes(testing::WriteOwnFile(dir, "f.xml", "f.jpg", 4));
  dir.WriteBytes("f.xml", whole.substr(0, whole.rfind("<textRegion")));  // cut short
  dir.WriteBytes("g.jpg", "no image");
  dir.WriteBytes("g.xml", "<annotation/>");
  std::filesystem::create_directory(dir.File("h.xml"));
  dir.WriteBytes("i.jpg", testing::DamagedProgressiveJpeg(testing::MakePage(64, 48, {9, 9, 9})));

  const JobListing listing = ListJobPages(dir.path());
  ASSERT_TRUE(listing.status.ok()) << listing.status.reason();
  Document document;
  const OpenedJob job = OpenJob(document, listing.pages);

  const struct {
    const char* image;
    std::size_t regions;
    const char* file;
    const char* format;
    bool notRead;
  } pages[] = {
      {"a.jpg", 2, "a.xml", "veld", false}, {"b.png", 1, "b.xml", "page", false},
      {"c.jpg", 0, "c.xml", "veld", false}, {"d.jpg", 0, "d.xml", "veld", true},
      {"e.jpg", 0, "e.xml", "veld", true},  {"f.jpg", 3, "f.xml", "veld", true},
      {"h.jpg", 0, "h.xml", "veld", true},  {"i.jpg", 0, "i.xml", "veld", false},
  };
  EXPECT_EQ(job.pagesOpen, static_cast<int>(std::size(pages)));
  ASSERT_EQ(document.pageCount(), static_cast<int>(std::size(pages)));
  for (int i = 0; i < document.pageCount(); ++i) {
    const Page& page = document.page(i);
    const auto& want = pages[i];
    EXPECT_EQ(page.image.name, want.image);
    EXPECT_EQ(page.regions.size(), want.regions) << want.image;
    EXPECT_EQ(page.file.path, dir.File(want.file)) << want.image;
    EXPECT_EQ(page.file.format, want.format) << want.image;
    EXPECT_EQ(page.fileNotRead, want.notRead) << want.image;
    EXPECT_FALSE(document.changed(i)) << want.image << ": saved as read";
    // A page whose file was not read is asked for, never written unasked.
    document.AddRegion(i, Region{"paragraph", "", {{1, 1}, {5, 5}}});
    const std::vector<SaveInPlace> plan = PlanSaveInPlace(document);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].ask(), want.notRead) << want.image;
    document.Undo();
  }
  EXPECT_TRUE(document.page(0).file.bytesHash.has_value());

  const struct {
    const char* file;
    const char* reason;  // the start of it
  } problems[] = {
      {"d.xml", "it is of no annotation format the tool reads"},
      {"e.xml", "it is the annotation of \"other.jpg\", not of \"e.jpg\""},
      {"f.xml", ""},
      {"g.jpg", ""},
      {"h.xml", "it is a folder"},
      {"i.jpg", "the decoder reported damage: Corrupt JPEG data"},
  };
  ASSERT_EQ(job.problems.size(), std::size(problems));
  for (std::size_t i = 0; i < job.problems.size(); ++i) {
    EXPECT_EQ(job.problems[i].file, dir.File(problems[i].file)) << i;
    EXPECT_FALSE(job.problems[i].reason.empty()) << i;
    EXPECT_EQ(job.problems[i].reason.rfind(problems[i].reason, 0), 0u) << job.problems[i].reason;
  }
  // What was not read is left as it was.
  EXPECT_EQ(testing::ReadBytes(dir.File("d.xml")), "<mets><fileSec/></mets>\n");
}

// The same image named twice, or open already, is one page; its file is
// read once.
TEST(OpenJob, AnImageOpenAlreadyIsThatPage) {
  TempDir dir;
  const std::string image = testing::WriteSmallPage(dir, "p1.jpg");
  testing::WriteOwnFile(dir, "p1.xml", "p1.jpg", 2);
  Document document;
  const OpenedJob job = OpenJob(document, JobPagesOfFiles({image, image}));
  EXPECT_EQ(job.pagesOpen, 2);
  EXPECT_TRUE(job.problems.empty());
  ASSERT_EQ(document.pageCount(), 1);
  EXPECT_EQ(document.page(0).regions.size(), 2u);
}

}  // namespace
}  // namespace veld
