/*
 * Builds the title as one string, part by part, in one of two forms. Outside a job it names the
 * pages, counts the regions of the whole document and appends the page in view; in a job JobTitle
 * counts instead, for the page in view or for the whole document. Both forms then take the news,
 * if given, and end with NextClickHint. Nothing is kept between calls.
 */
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
    case kGroupHint:
      return "drag one or the arrow keys: move them all; left click on one: select it alone; "
             "Delete: delete them";
    // A state without a case above gets this hint, so a new state needs its own case to say
    // anything else.
    default: return "right click: first corner of a new box; left click on a region: select";
  }
}

namespace {

std::string Regions(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " region" : " regions");
}

std::string JobTitle(const Document& document, const PageView* view) {
  const int pages = document.pageCount();
  std::string title = std::string(kImageWindowName) + ": ";
  // Pages count from 0, so with 40 pages a view on page 40 falls through to the totals below
  // instead of indexing past the end.
  if (view != nullptr && view->page() < pages) {
    const int page = view->page();
    title += document.page(page).image.name + " - " + std::to_string(page + 1) + " of " +
             std::to_string(pages) + " - " + Regions(document.page(page).regions.size());
    // Asks about this page alone; changes on other pages show only in the totals, through
    // anyChanged.
    if (document.changed(page)) title += ", not saved";
    return title;
  }
  title += std::to_string(pages) + (pages == 1 ? " page" : " pages") + " - " +
           Regions(document.regionCount());
  if (document.anyChanged()) title += ", not saved";
  return title;
}

std::string SheetNote(const TitleOptions& options) {
  if (options.sheets <= 1) return "";
  return " - sheet " + std::to_string(options.sheet + 1) + " of " +
         std::to_string(options.sheets);
}

}  // namespace

std::string ImageWindowTitle(const Document& document, int clickState, const PageView* view,
                             const TitleOptions& options) {
  if (options.job) {
    std::string title = JobTitle(document, view);
    if (view == nullptr) title += SheetNote(options);
    if (!options.news.empty()) title += " - " + options.news;
    return title + " - " + NextClickHint(clickState);
  }
  const std::size_t pages = document.pages().size();
  constexpr std::size_t kNamed = 3;
  std::string title = std::string(kImageWindowName) + ": ";
  // With 17 pages this stops after three names and "and 14 more" follows; with two, the minimum
  // keeps it from asking for a third.
  for (std::size_t i = 0; i < std::min(pages, kNamed); ++i) {
    title += (i == 0 ? "" : ", ") + document.page(static_cast<int>(i)).image.name;
  }
  if (pages > kNamed) title += " and " + std::to_string(pages - kNamed) + " more";
  title += " - " + Regions(document.regionCount());
  if (document.anyChanged()) title += ", not saved";
  if (view != nullptr && view->page() < document.pageCount()) {
    title += " - page " + document.page(view->page()).image.name + " at " +
             std::to_string(std::lround(view->scale() * 100)) + "%";
  }
  if (!options.news.empty()) title += " - " + options.news;
  return title + " - " + NextClickHint(clickState);
}

}  // namespace veld
