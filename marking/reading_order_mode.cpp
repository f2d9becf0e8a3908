/*
 * Edits a page's reading order and draws it. The edits read the current sequence of region
 * positions, build a new one and store it through SetReadingOrder, returning true when they did
 * so. Click alone builds on earlier calls: it keeps a chain of clicked regions, valid for one page
 * and one document revision.
 */
#include "marking/reading_order_mode.h"

#include <algorithm>
#include <string>

#include <opencv2/imgproc.hpp>

namespace veld {

namespace {

const cv::Scalar kOrderColour(0, 128, 255);  // orange, apart from the types' colours
const cv::Scalar kOrderTextColour(255, 255, 255);

// A region without points still yields a box, so lists of boxes stay parallel to the sequence they
// come from.
cv::Rect BoxOf(const Region& region) {
  return region.regionPoints.empty() ? cv::Rect() : cv::boundingRect(region.regionPoints);
}

bool Holds(const std::vector<int>& sequence, int position) {
  return std::find(sequence.begin(), sequence.end(), position) != sequence.end();
}

}  // namespace

bool ReadingOrderMode::Click(Document& document, int page, int position) {
  const bool goesOn =
      !chain_.empty() && page == page_ && document.revision() == revision_;
  // A new chain takes a snapshot of the order. Later clicks renumber from that snapshot with the
  // whole chain, not from the previous click's result.
  if (!goesOn) {
    chain_.clear();
    base_ = document.RegionsInOrder(page);
    page_ = page;
  }
  if (!Holds(base_, position)) return false;
  chain_.push_back(position);
  revision_ = document.revision();
  // One click only marks where the chain starts; the document is unchanged until the second.
  if (chain_.size() == 1) return false;
  const std::vector<int> sequence = RenumberedFrom(base_, chain_);
  document.SetReadingOrder(page, WithSequence(document.page(page).order, sequence));
  // Read again after the chain's own edit, or a revision changed by it would make the next click
  // start a new chain.
  revision_ = document.revision();
  return true;
}

bool ReadingOrderMode::MoveToEnd(Document& document, int page, int position, bool first) {
  const std::vector<int> sequence = document.RegionsInOrder(page);
  if (!Holds(sequence, position)) return false;
  const std::vector<int> moved = veld::MovedToEnd(sequence, position, first);
  if (moved == sequence) return false;
  document.SetReadingOrder(page, WithSequence(document.page(page).order, moved));
  return true;
}

bool ReadingOrderMode::OrderByColumns(Document& document, int page) {
  const std::vector<int> sequence = document.RegionsInOrder(page);
  std::vector<cv::Rect> boxes;
  boxes.reserve(sequence.size());
  for (const int position : sequence) boxes.push_back(BoxOf(document.page(page).regions[position]));
  std::vector<int> ordered;
  // AutomaticOrder's results index the boxes, not the page's regions, so they are mapped back:
  // sequence 5, 2, 7 with result 1, 0, 2 becomes 2, 5, 7.
  for (const int index : AutomaticOrder(boxes)) ordered.push_back(sequence[index]);
  if (ordered == sequence) return false;
  document.SetReadingOrder(page, WithSequence(document.page(page).order, ordered));
  return true;
}

void DrawReadingOrder(cv::Mat& picture, const PageView& view, const std::vector<Region>& regions,
                      const std::vector<int>& sequence) {
  std::vector<cv::Point> centres;
  std::vector<cv::Point> corners;
  for (const int position : sequence) {
    const cv::Rect box = BoxOf(regions[position]);
    centres.push_back(view.PixelCentreInView((box.tl() + box.br()) / 2));
    corners.push_back(view.PixelCentreInView(box.tl()));
  }
  for (std::size_t i = 1; i < centres.size(); ++i) {
    cv::line(picture, centres[i - 1], centres[i], kOrderColour, 1, cv::LINE_AA);
  }
  // The numbers over the lines, under the type's name at the box's corner.
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // The number is the place in the sequence, not the region's position: for sequence 3, 0,
    // region 3 is labelled 1.
    const std::string number = std::to_string(i + 1);
    int baseline = 0;
    const cv::Size size = cv::getTextSize(number, cv::FONT_HERSHEY_SIMPLEX, 0.6, 2, &baseline);
    const cv::Point corner = corners[i] + cv::Point(2, 24);
    // putText takes the text's bottom-left corner, hence the added height; the margins are 2
    // pixels at the sides and 4 above and below.
    const cv::Point at = corner + cv::Point(2, size.height + 4);
    cv::rectangle(picture, cv::Rect(corner, cv::Size(size.width + 4, size.height + 8)),
                  kOrderColour, cv::FILLED);
    cv::putText(picture, number, at, cv::FONT_HERSHEY_SIMPLEX, 0.6, kOrderTextColour, 2,
                cv::LINE_AA);
  }
}

}  // namespace veld
