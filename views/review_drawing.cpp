/*
 * Paints review marks straight into the picture in list order, so a later mark covers an earlier
 * one where they cross. A mark's kind picks its colour and whether its border is dashed or solid,
 * and its label takes the same colour. Dashed borders are put together from short line segments,
 * one side at a time.
 */
#include "views/review_drawing.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace veld {

namespace {

// Steps along the longer axis by a dash and a gap, cutting the last dash at the end: length 16
// with `dash` 6 paints 0 to 6 and 12 to 16. `dash` must be positive, or `at` never advances.
void DashedLine(cv::Mat& picture, cv::Point from, cv::Point to, const cv::Scalar& colour,
                int thickness, int dash) {
  const cv::Point step = to - from;
  const double length = std::max(std::abs(step.x), std::abs(step.y));
  if (length == 0) return;
  for (double at = 0; at < length; at += 2.0 * dash) {
    const double end = std::min(at + dash, length);
    const cv::Point a = from + cv::Point(cvRound(step.x * at / length), cvRound(step.y * at / length));
    const cv::Point b =
        from + cv::Point(cvRound(step.x * end / length), cvRound(step.y * end / length));
    cv::line(picture, a, b, colour, thickness, cv::LINE_8);
  }
}

cv::Scalar ColourOf(ReviewMarkKind kind) {
  switch (kind) {
    case ReviewMarkKind::kReference: return kReviewReferenceColour;
    case ReviewMarkKind::kMissed: return kReviewMissedColour;
    case ReviewMarkKind::kExtra: return kReviewExtraColour;
    case ReviewMarkKind::kRetyped: return kReviewRetypedColour;
    case ReviewMarkKind::kSeen: return kReviewSeenColour;
  }
  // Reached only by a value outside the named kinds.
  return kReviewSeenColour;
}

}  // namespace

const char* ReviewColourName(ReviewMarkKind kind) {
  switch (kind) {
    case ReviewMarkKind::kReference: return "dashed green";
    case ReviewMarkKind::kMissed: return "orange";
    case ReviewMarkKind::kExtra: return "magenta";
    case ReviewMarkKind::kRetyped: return "cyan";
    case ReviewMarkKind::kSeen: return "grey";
  }
  return "";
}

void DrawDashedRectangle(cv::Mat& picture, const cv::Rect& rect, const cv::Scalar& colour,
                         int thickness, int dash) {
  // br() lies one past the rectangle, so x 10 with width 5 has its right side at 14.
  const cv::Point a = rect.tl(), c = rect.br() - cv::Point(1, 1);
  const cv::Point b(c.x, a.y), d(a.x, c.y);
  DashedLine(picture, a, b, colour, thickness, dash);
  DashedLine(picture, b, c, colour, thickness, dash);
  DashedLine(picture, c, d, colour, thickness, dash);
  DashedLine(picture, d, a, colour, thickness, dash);
}

void DrawReviewMarks(cv::Mat& picture, const std::vector<ReviewMark>& marks) {
  for (const ReviewMark& mark : marks) {
    if (mark.rect.width <= 0 || mark.rect.height <= 0) continue;
    const cv::Scalar colour = ColourOf(mark.kind);
    if (mark.kind == ReviewMarkKind::kReference) {
      DrawDashedRectangle(picture, mark.rect, colour, 2, 6);
    } else {
      // Being current outranks being seen; reference marks ignore `current`.
      const int thickness = mark.current ? 5 : mark.kind == ReviewMarkKind::kSeen ? 1 : 3;
      if (mark.kind == ReviewMarkKind::kMissed) {
        DrawDashedRectangle(picture, mark.rect, colour, thickness, 8);
      } else {
        cv::rectangle(picture, mark.rect, colour, thickness, cv::LINE_8);
      }
    }
    if (!mark.label.empty()) {
      // The base line sits 8 pixels above the bottom: y 100 with height 30 gives 122.
      cv::putText(picture, mark.label, mark.rect.tl() + cv::Point(6, mark.rect.height - 8),
                  cv::FONT_HERSHEY_SIMPLEX, 0.5, colour, 1, cv::LINE_AA);
    }
  }
}

}  // namespace veld
