/*
 * Checks that opening an image file either appends a page, finds the page the file already is, or
 * fails and leaves the document alone. Each test writes its files into a temporary folder, hands
 * their paths to OpenPageImage with one Document, then compares both the returned OpenedImage and
 * the document itself. The calls build on each other: the third open in the first test finds page
 * 0 only because the first open put it there.
 */
#include "commands/open_image.h"

#include <gtest/gtest.h>

#include "support/document_views.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::GridOf;
using testing::MakePage;
using testing::TempDir;

TEST(OpenPageImage, AppendsThePageUnderItsFileName) {
  TempDir dir;
  const std::string first =
      dir.WriteImage("page 01.jpg", MakePage(1000, 1520, cv::Scalar(0, 0, 255)));
  const std::string second =
      dir.WriteImage("page 02.jpg", MakePage(700, 990, cv::Scalar(255, 0, 0)));
  Document document;
  const OpenedImage opened = OpenPageImage(document, first);
  ASSERT_TRUE(opened.status.ok()) << opened.status.reason();
  EXPECT_EQ(opened.page, 0);
  EXPECT_FALSE(opened.alreadyOpen);
  EXPECT_EQ(opened.damage, "");
  EXPECT_EQ(document.page(0).image.name, "page 01.jpg");
  EXPECT_EQ(document.page(0).image.path, first);
  EXPECT_EQ(document.page(0).image.size(), cv::Size(1000, 1520));
  EXPECT_EQ(GridOf(document).canvas.size(), cv::Size(600, 800));

  EXPECT_EQ(OpenPageImage(document, second).page, 1);
  // The same file again is the page it is already.
  const OpenedImage again = OpenPageImage(document, first);
  ASSERT_TRUE(again.status.ok());
  EXPECT_EQ(again.page, 0);
  EXPECT_TRUE(again.alreadyOpen);
  // Taken anew after the second page: the grid reports the images' own sizes, while the canvas
  // stays 600 by 800 as with one page.
  const ImageGrid grid = GridOf(document);
  EXPECT_EQ(grid.imageNames, (std::vector<std::string>{"page 01.jpg", "page 02.jpg"}));
  EXPECT_EQ(grid.imageWidths, (std::vector<int>{1000, 700}));
  EXPECT_EQ(grid.imageHeights, (std::vector<int>{1520, 990}));
  EXPECT_EQ(grid.canvas.size(), cv::Size(600, 800));
}

TEST(OpenPageImage, AFileThatIsNoImageLeavesTheDocumentAsItWas) {
  TempDir dir;
  Document document;
  ASSERT_TRUE(
      OpenPageImage(document, dir.WriteImage("a.jpg", MakePage(90, 120, cv::Scalar(0, 255, 0))))
          .status.ok());
  // Copying a cv::Mat shares its buffer and keeps it alive, so an equal data pointer later proves
  // that the pixels were not replaced.
  const cv::Mat pixelsBefore = document.page(0).image.pixels;
  const auto revision = document.revision();
  const auto pagesRevision = document.pagesRevision();

  // The space after \xE0 ends the hex escape, which would otherwise take in following hex digits.
  const std::string broken = dir.WriteBytes("broken.jpg", "\xFF\xD8\xFF\xE0 not really");
  const OpenedImage opened = OpenPageImage(document, broken);
  EXPECT_FALSE(opened.status.ok());
  EXPECT_FALSE(opened.status.reason().empty());
  EXPECT_EQ(opened.page, -1);
  EXPECT_FALSE(opened.alreadyOpen);
  EXPECT_EQ(document.pageCount(), 1);
  EXPECT_EQ(document.page(0).image.pixels.data, pixelsBefore.data);
  EXPECT_EQ(document.revision(), revision);
  EXPECT_EQ(document.pagesRevision(), pagesRevision) << "the tiled canvas stays as it is";
  EXPECT_EQ(document.FindPage(broken), -1);
}

}  // namespace
}  // namespace veld
