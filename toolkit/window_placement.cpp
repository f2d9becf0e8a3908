/*
 * Works out frame positions by plain rectangle arithmetic; no window is moved here, and the caller
 * applies the result. The placing functions build candidate corners a gap away from the rectangle
 * to avoid, slide them through KeepInside, and test the outcome, since sliding may push a frame
 * back over that rectangle. If the candidates fail they fall back to a clamped position that may
 * overlap. FrameSizeLike and FreeAreaOf read live widgets and screens to supply the sizes and the
 * area.
 */
#include "toolkit/window_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace veld {

namespace {

bool Fits(QPoint at, QSize size, const QRect& freeArea) {
  return freeArea.contains(QRect(at, size));
}

// Distance from `point` to the nearest pixel of `rect`.
double Distance(QPoint point, const QRect& rect) {
  const int dx = std::max({rect.left() - point.x(), 0, point.x() - rect.right()});
  const int dy = std::max({rect.top() - point.y(), 0, point.y() - rect.bottom()});
  return std::hypot(dx, dy);
}

}  // namespace

QPoint KeepInside(QPoint wanted, QSize size, const QRect& freeArea) {
  // The lower bound is applied last so that it wins for an oversized frame: in an area from 0 to
  // 1000, a width of 300 turns a wanted 900 into 700, while a width of 1200 gives the limit -200
  // and then 0.
  const int x = std::max(freeArea.left(),
                         std::min(wanted.x(), freeArea.left() + freeArea.width() - size.width()));
  const int y = std::max(freeArea.top(),
                         std::min(wanted.y(), freeArea.top() + freeArea.height() - size.height()));
  return QPoint(x, y);
}

PairPlacement PlaceBeside(const QRect& anchor, QSize size, const QRect& freeArea) {
  const int g = kPlacementGap;
  // QRect::right() is the last pixel inside, hence the + 1: an anchor at x 100, 400 wide, ends at
  // 499, so the window starts at 508 and pixels 500 to 507 stay free.
  const std::vector<QPoint> places = {
      QPoint(anchor.right() + 1 + g, anchor.top()),
      QPoint(anchor.left() - g - size.width(), anchor.top()),
      QPoint(anchor.left(), anchor.bottom() + 1 + g),
      QPoint(anchor.left(), anchor.top() - g - size.height()),
  };
  for (QPoint place : places) {
    // Slid along the anchor's edge into the free area, never onto the anchor.
    const QPoint inside = KeepInside(place, size, freeArea);
    if (Fits(inside, size, freeArea) && !QRect(inside, size).intersects(anchor)) {
      return {anchor.topLeft(), inside};
    }
  }
  // The two side by side, or one above the other, as a block moved into the
  // free area as little as possible.
  const QSize sideBySide(anchor.width() + g + size.width(), std::max(anchor.height(), size.height()));
  const QSize stacked(std::max(anchor.width(), size.width()), anchor.height() + g + size.height());
  for (const auto& [block, below] : {std::pair{sideBySide, false}, std::pair{stacked, true}}) {
    const QPoint at = KeepInside(anchor.topLeft(), block, freeArea);
    if (!Fits(at, block, freeArea)) continue;
    const QPoint window = below ? QPoint(at.x(), at.y() + anchor.height() + g)
                                : QPoint(at.x() + anchor.width() + g, at.y());
    return {at, window};
  }
  return {anchor.topLeft(), KeepInside(places[0], size, freeArea)};
}

QPoint PlaceAnchorForPair(QSize anchorSize, QSize windowSize, const QRect& freeArea) {
  const QSize block(anchorSize.width() + kPlacementGap + windowSize.width(),
                    std::max(anchorSize.height(), windowSize.height()));
  // For an oversized block the halved difference is negative, and KeepInside then brings the
  // corner back to the area's edge.
  const QPoint centred(freeArea.left() + (freeArea.width() - block.width()) / 2,
                       freeArea.top() + (freeArea.height() - block.height()) / 2);
  return KeepInside(centred, block, freeArea);
}

QPoint PlaceNear(QPoint cursor, const QRect& keepClear, QSize size, const QRect& freeArea) {
  const QPoint centred(cursor.x() - size.width() / 2, cursor.y() - size.height() / 2);
  if (keepClear.isEmpty()) return KeepInside(centred, size, freeArea);
  const int g = kPlacementGap;
  const std::vector<QPoint> places = {
      QPoint(keepClear.right() + 1 + g, centred.y()),
      QPoint(keepClear.left() - g - size.width(), centred.y()),
      QPoint(centred.x(), keepClear.bottom() + 1 + g),
      QPoint(centred.x(), keepClear.top() - g - size.height()),
  };
  // Stays the answer when no candidate passes, even though it may cover the box.
  QPoint best = KeepInside(centred, size, freeArea);
  double bestDistance = std::numeric_limits<double>::infinity();
  for (QPoint place : places) {
    const QPoint inside = KeepInside(place, size, freeArea);
    const QRect frame(inside, size);
    if (!Fits(inside, size, freeArea) || frame.intersects(keepClear)) continue;
    const double distance = Distance(cursor, frame);
    // Strictly less, so on equal distances the earlier place in the list wins.
    if (distance < bestDistance) {
      best = inside;
      bestDistance = distance;
    }
  }
  return best;
}

QSize FrameSizeLike(const QWidget* shown, QSize clientSize) {
  if (shown == nullptr) return clientSize;
  // Frame minus client size is the decoration: a shown frame of 816 x 638 around 800 x 600 adds 16
  // x 38.
  return clientSize + (shown->frameGeometry().size() - shown->geometry().size());
}

QRect FreeAreaOf(const QWidget* widget) {
  const QScreen* screen = widget != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace veld
