#include "marking/window_title.h"

#include <algorithm>
#include <cmath>

#include "marking/click_state.h"
#include "views/image_window.h"

namespace veld {

std::string NextClickHint(int clickState) {
  switch (clickState) {
    case kNewRegionPending: return "right click: second corner; Esc: cancel";
    case kSelected:
      return "left click: first corner of the new box; middle click: new type; "
             "right click on a region or Delete: delete";
    case kRemarkPending: return "left click: second corner of the new box; Esc: cancel";
    default: return "right click: first corner of a new box; left click on a region: select";
  }
}

std::string ImageWindowTitle(const Document& document, int clickState, const PageView* view) {
  const std::size_t pages = document.pages().size();
  constexpr std::size_t kNamed = 3;
  std::string title = std::string(kImageWindowName) + ": ";
  for (std::size_t i = 0; i < std::min(pages, kNamed); ++i) {
    title += (i == 0 ? "" : ", ") + document.page(static_cast<int>(i)).image.name;
  }
  if (pages > kNamed) title += " and " + std::to_string(pages - kNamed) + " more";
  const std::size_t count = document.regionCount();
  title += " - " + std::to_string(count) + (count == 1 ? " region" : " regions");
  if (document.anyChanged()) title += ", not saved";
  if (view != nullptr && view->page() < document.pageCount()) {
    title += " - page " + document.page(view->page()).image.name + " at " +
             std::to_string(std::lround(view->scale() * 100)) + "%";
  }
  return title + " - " + NextClickHint(clickState);
}

}  // namespace veld
