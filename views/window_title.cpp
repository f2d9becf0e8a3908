/*
 * Composes the title bar text from the workspace state: window name, first image names, region
 * count, unsaved mark, page and zoom when a view is given, and last a hint for the next click. The
 * hint depends on the click state alone, so the title has to be composed again whenever that state
 * changes.
 */
#include "views/window_title.h"

#include <algorithm>
#include <cmath>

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

std::string ImageWindowTitle(const Workspace& workspace, const PageView* view) {
  const auto& names = workspace.imageGrid.imageNames;
  constexpr std::size_t kNamed = 3;
  std::string title = workspace.windowName + ": ";
  for (std::size_t i = 0; i < std::min(names.size(), kNamed); ++i) {
    title += (i == 0 ? "" : ", ") + names[i];
  }
  // Five names give the first three and " and 2 more".
  if (names.size() > kNamed) title += " and " + std::to_string(names.size() - kNamed) + " more";
  const std::size_t count = workspace.canvasAnnotation.regions.size();
  title += " - " + std::to_string(count) + (count == 1 ? " region" : " regions");
  if (workspace.unsavedChanges) title += ", not saved";
  // A view may stand on a page past the names; the page part is then left out, as for a null view.
  if (view != nullptr && view->page() < static_cast<int>(names.size())) {
    // The scale is a fraction: 0.666 is shown as 67%.
    title += " - page " + names[view->page()] + " at " +
             std::to_string(std::lround(view->scale() * 100)) + "%";
  }
  return title + " - " + NextClickHint(workspace.clickState);
}

}  // namespace veld
