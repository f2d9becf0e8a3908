// How a review of one annotation against a reference shows on the picture:
// the reference's regions dashed, and the places where the two disagree each
// in a colour of its kind, the one the review is at drawn thicker.
#ifndef VELD_VIEWS_REVIEW_DRAWING_H_
#define VELD_VIEWS_REVIEW_DRAWING_H_

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace veld {

// What a mark stands for.
enum class ReviewMarkKind {
  kReference,  // a region of the reference, for comparison: dashed
  kMissed,     // a region of the reference the page lacks: its box, dashed
  kExtra,      // a region of the page the reference lacks: its box
  kRetyped,    // a region of the page the reference has with another type
  kSeen,       // a disagreement the reviewer kept as it is
};

// The colours (OpenCV BGR) and their names as the legend gives them; none
// is the red and blue of the regions or the green of the selection.
inline const cv::Scalar kReviewReferenceColour(0, 150, 0, 0);  // green
inline const cv::Scalar kReviewMissedColour(0, 140, 255, 0);   // orange
inline const cv::Scalar kReviewExtraColour(255, 0, 255, 0);    // magenta
inline const cv::Scalar kReviewRetypedColour(255, 255, 0, 0);  // cyan
inline const cv::Scalar kReviewSeenColour(150, 150, 150, 0);   // grey
const char* ReviewColourName(ReviewMarkKind kind);

// A mark where it falls in the picture's pixels.
struct ReviewMark {
  cv::Rect rect;
  ReviewMarkKind kind = ReviewMarkKind::kReference;
  bool current = false;  // the disagreement the review is at
  // Written in the mark's colour inside its bottom-left corner ("missed:
  // table"); "" for none.
  std::string label;
};

// Draws `marks` in order onto `picture` (CV_8UC3), clipped to it: the
// reference's boxes 2 pixels thick and dashed, the disagreements 3 pixels
// (5 for the current one, 1 for one seen), missed ones dashed, each with its
// label.
void DrawReviewMarks(cv::Mat& picture, const std::vector<ReviewMark>& marks);

// A rectangle's border in dashes of `dash` pixels with gaps as long.
void DrawDashedRectangle(cv::Mat& picture, const cv::Rect& rect, const cv::Scalar& colour,
                         int thickness, int dash);

}  // namespace veld

#endif  // VELD_VIEWS_REVIEW_DRAWING_H_
