/*
 * Checks how the pages of a job are found, ordered and paired with their annotation files.
 * Ordering and extensions are first tested on bare names; the listing tests then build real
 * folders where both rules matter at once. The annotation path is derived from the image path,
 * while annotationThere and format tell what was found at that path. A list of given files is
 * treated differently from a folder: it is neither sorted nor filtered.
 */
#include "commands/job_pages.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/natural_order.h"
#include "model/page_image_types.h"
#include "support/job_files.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::TempDir;

TEST(NaturalLess, OrdersNamesAsPeopleCount) {
  // Each list is in natural order.
  const std::vector<std::vector<std::string>> orders = {
      {"p1.jpg", "p2.jpg", "p10.jpg", "p11.jpg", "p100.jpg"},
      {"page 9.png", "Page 10.png", "page 11.png"},      // case does not count...
      {"P1.jpg", "p1.jpg"},                              // ...except to break a tie, by bytes
      {"p01.jpg", "p1.jpg", "p001a.jpg", "p2.jpg"},      // "01" is 1; ties by bytes
      {"a", "a1", "a1b", "ab"},                          // a start of the other comes first
      {"x99999999999999999999999.jpg", "x100000000000000000000000.jpg"},  // longer than 64 bits
      {"scan-2-3", "scan-2-10", "scan-10-1"},
      {"z.jpg", "\xC3\xA9t\xC3\xA9.jpg"},                // bytes above ASCII after it
  };
  for (const auto& order : orders) {
    // Each name is compared with all names of its list, itself included, so i < j also demands
    // false for equal names and for the reversed pair. std::sort needs both from a comparison. A
    // new name must therefore go at its exact place.
    for (std::size_t i = 0; i < order.size(); ++i) {
      for (std::size_t j = 0; j < order.size(); ++j) {
        EXPECT_EQ(NaturalLess(order[i], order[j]), i < j) << order[i] << " / " << order[j];
      }
    }
  }
}

TEST(PageImageTypes, AreOneListForTheDialogAndTheJobs) {
  // The last dot decides, in either case: "a.b.png" is an image and "p1.jpg.xml" is not. A bare
  // ".jpg" has no name before the dot and does not count.
  const struct {
    const char* name;
    bool image;
  } cases[] = {
      {"p1.jpg", true},   {"p1.JPG", true},  {"p1.jpeg", true}, {"p1.png", true},
      {"p1.Tif", true},   {"p1.tiff", true}, {"p1.bmp", true},  {"p1.webp", true},
      {"p1.jp2", false},  {"p1.xml", false}, {"p1", false},     {".jpg", false},
      {"p1.jpg.xml", false}, {"p1.jpgx", false}, {"a.b.png", true},
  };
  for (const auto& c : cases) EXPECT_EQ(HasPageImageExtension(c.name), c.image) << c.name;
  EXPECT_EQ(PageImageDialogFilter(),
            "Page images (*.jpg *.jpeg *.png *.tif *.tiff *.bmp *.webp)|"
            "*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.bmp;*.webp|All files(*.*)|*.*||");
}

TEST(ListJobPages, ListsThePageImagesInNaturalOrderWithTheirFiles) {
  TempDir dir;
  // Created out of order, so the expected sequence cannot come from the order of creation.
  for (const char* name : {"p10.jpg", "p2.png", "P1.JPG", "p3.tif", "p4.jpg", "p5.jpg",
                           "p6.jpg", "p7.jpg"}) {
    testing::WriteSmallPage(dir, name);
  }
  testing::WriteOwnFile(dir, "p2.xml", "p2.png", 2);
  dir.WriteBytes("p3.xml", testing::PageFileOf("p3.tif"));
  dir.WriteBytes("p4.xml", "<mets><fileSec/></mets>\n");  // of another kind
  dir.WriteBytes("p5.xml", "");                          // empty
  std::filesystem::create_directory(dir.File("p6.xml"));  // no file
  // A link to nowhere still counts as there. A check that follows links, as
  // std::filesystem::exists does, would report it as absent.
  std::filesystem::create_symlink(dir.File("nowhere.xml"), dir.File("p7.xml"));
  // Not pages: no image extension, hidden, a folder, not in the folder.
  dir.WriteBytes("notes.txt", "x");
  dir.WriteBytes("p1.xml.bak", "x");
  testing::WriteSmallPage(dir, "._p1.jpg");
  std::filesystem::create_directory(dir.File("album.jpg"));
  std::filesystem::create_directory(dir.File("sub"));
  testing::WriteSmallPage(dir, "sub/p0.jpg");
  std::filesystem::create_symlink(dir.File("p10.jpg"), dir.File("p11.jpg"));  // a link to a file

  const JobListing listing = ListJobPages(dir.path());
  ASSERT_TRUE(listing.status.ok()) << listing.status.reason();
  // An empty format has two meanings that only "there" tells apart: no annotation at all, as for
  // P1.JPG, or something at that path of no known format, as for p4.jpg to p7.jpg.
  const struct {
    const char* image;
    const char* annotation;
    bool there;
    const char* format;
  } expected[] = {
      {"P1.JPG", "P1.xml", false, ""},  {"p2.png", "p2.xml", true, "veld"},
      {"p3.tif", "p3.xml", true, "page"}, {"p4.jpg", "p4.xml", true, ""},
      {"p5.jpg", "p5.xml", true, ""},   {"p6.jpg", "p6.xml", true, ""},
      {"p7.jpg", "p7.xml", true, ""},   {"p10.jpg", "p10.xml", false, ""},
      {"p11.jpg", "p11.xml", false, ""},
  };
  ASSERT_EQ(listing.pages.size(), std::size(expected));
  for (std::size_t i = 0; i < listing.pages.size(); ++i) {
    const JobPage& page = listing.pages[i];
    EXPECT_EQ(page.image, dir.File(expected[i].image)) << i;
    EXPECT_EQ(page.annotation, dir.File(expected[i].annotation)) << i;
    EXPECT_EQ(page.annotationThere, expected[i].there) << page.image;
    EXPECT_EQ(page.format, expected[i].format) << page.image;
  }
}

TEST(ListJobPages, AFolderWithoutPagesSaysWhy) {
  TempDir dir;
  dir.WriteBytes("p1.xml", "x");
  const std::string file = testing::WriteSmallPage(dir, "p1.jpg");
  TempDir empty;
  empty.WriteBytes("readme.txt", "x");
  // A folder that exists but holds no images is kMissing, like one that does not exist; a path to
  // a file is kRefused instead.
  const struct {
    std::string folder;
    Status::Kind kind;
    std::string reason;
  } cases[] = {
      {empty.path(), Status::Kind::kMissing, "no page images in " + empty.path()},
      {dir.File("none"), Status::Kind::kMissing, "the folder does not exist"},
      {file, Status::Kind::kRefused, "it is not a folder"},
  };
  for (const auto& c : cases) {
    const JobListing listing = ListJobPages(c.folder);
    EXPECT_EQ(listing.status.kind(), c.kind) << c.folder;
    EXPECT_EQ(listing.status.reason(), c.reason) << c.folder;
    EXPECT_TRUE(listing.pages.empty()) << c.folder;
  }
}

TEST(JobPagesOfFiles, KeepsTheGivenOrderAndFindsEachFileBesideItsImage) {
  TempDir a, b;
  const std::string second = testing::WriteSmallPage(a, "p2.jpg");
  const std::string first = testing::WriteSmallPage(b, "p10.jpg");
  testing::WriteOwnFile(b, "p10.xml", "p10.jpg", 1);
  // The order given is p10 before p2, the reverse of natural order, and it must survive. The last
  // two paths name no file on disk, yet each still gets an entry, so four paths give four pages.
  const std::vector<JobPage> pages =
      JobPagesOfFiles({first, second, a.File("missing.jpg"), a.File("p2.xml")});
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0].image, first);
  EXPECT_EQ(pages[0].annotation, b.File("p10.xml"));
  EXPECT_EQ(pages[0].format, "veld");
  EXPECT_EQ(pages[1].image, second);
  EXPECT_FALSE(pages[1].annotationThere);
  EXPECT_EQ(pages[2].annotation, a.File("missing.xml"));
  // An image named "p2.xml" would have its file at "p2.xml.xml", never itself.
  EXPECT_EQ(pages[3].annotation, a.File("p2.xml.xml"));
}

}  // namespace
}  // namespace veld
