#include "marking/review_session.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "model/document.h"

namespace veld {
namespace {

Region Box(const char* type, int x0, int y0, int x1, int y1) {
  return Region(type, "", {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Four pages: p1 lacks the reference's table and has an image the
// reference lacks; p2 agrees; p3 has a paragraph where the reference has a
// title; the reference has no file for p4, which is not reviewed.
struct ReviewedJob {
  Document document;
  std::map<std::string, std::vector<Region>> reference;

  ReviewedJob() {
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"}) {
      const int page = document.AddPage(PageImage{std::string("/job/") + name, name,
                                                  cv::Mat(400, 300, CV_8UC3, cv::Scalar::all(255))});
      document.AddRegion(page, Box("paragraph", 20, 20, 280, 100));
    }
    document.AddRegion(0, Box("image", 150, 250, 280, 380));
    reference["p1.jpg"] = {Box("paragraph", 22, 22, 280, 100), Box("table", 20, 150, 140, 300)};
    reference["p2.jpg"] = {Box("paragraph", 20, 20, 280, 100)};
    reference["p3.jpg"] = {Box("title", 20, 20, 280, 100)};
  }
};

TEST(ReviewSession, MovesAcrossThePagesBothWaysAndRoundTheEnd) {
  ReviewedJob job;
  ReviewSession review(job.reference);
  const ReviewSession::Tally tally = review.Count(job.document);
  EXPECT_EQ(tally.missed, 1);
  EXPECT_EQ(tally.extra, 1);
  EXPECT_EQ(tally.retyped, 1);
  EXPECT_EQ(review.currentPage(job.document), -1);
  using Step = ReviewSession::Step;
  std::vector<int> pages;
  for (int i = 0; i < 4; ++i) pages.push_back(review.Move(job.document, Step::kNext));
  EXPECT_EQ(pages, (std::vector<int>{0, 0, 2, 0}));
  EXPECT_EQ(review.Move(job.document, Step::kPrevious), 2);
  EXPECT_EQ(review.Move(job.document, Step::kPrevious), 0);
  EXPECT_EQ(review.currentPage(job.document), 0);
}

// Each answer by the reference is one step that undo takes back; keeping
// changes no region and takes the disagreement out of the way.
TEST(ReviewSession, EachAnswerIsOneUndoStepOrNone) {
  ReviewedJob job;
  ReviewSession review(job.reference);
  using Step = ReviewSession::Step;
  const auto steps = [&] { return job.document.UndoableSteps(); };

  ASSERT_EQ(review.Move(job.document, Step::kNext), 0);  // p1: the table missed
  std::size_t before = steps();
  ASSERT_TRUE(review.TakeReference(job.document, -1));
  EXPECT_EQ(steps(), before + 1);
  ASSERT_EQ(job.document.page(0).regions.size(), 3u);
  EXPECT_EQ(job.document.page(0).regions[2].regionType, "table");
  EXPECT_EQ(review.Count(job.document).missed, 0);

  ASSERT_EQ(review.Move(job.document, Step::kNext), 0);  // p1: the image extra
  before = steps();
  ASSERT_TRUE(review.TakeReference(job.document, -1));
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(job.document.page(0).regions.size(), 2u);

  ASSERT_EQ(review.Move(job.document, Step::kNext), 2);  // p3: retyped
  before = steps();
  ASSERT_TRUE(review.TakeReference(job.document, -1));
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(job.document.page(2).regions[0].regionType, "title");
  EXPECT_EQ(review.Move(job.document, Step::kNext), -1);

  ASSERT_TRUE(job.document.Undo());
  EXPECT_EQ(job.document.page(2).regions[0].regionType, "paragraph");
  EXPECT_EQ(review.Count(job.document).retyped, 1);
  before = steps();
  ASSERT_TRUE(review.KeepOther(job.document, 2));
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(job.document.page(2).regions[0].regionType, "paragraph");
  const ReviewSession::Tally tally = review.Count(job.document);
  EXPECT_EQ(tally.retyped, 0);
  EXPECT_EQ(tally.seen, 1);
  EXPECT_EQ(review.Move(job.document, Step::kNext), -1);
  EXPECT_FALSE(review.TakeReference(job.document, 2));
}

}  // namespace
}  // namespace veld
