// The image window's title: what is open, what is held and what the next
// click does, for a person who looks up from the page.
#ifndef VELD_MARKING_WINDOW_TITLE_H_
#define VELD_MARKING_WINDOW_TITLE_H_

#include <string>

#include "views/page_view.h"
#include "model/document.h"

namespace veld {

// "image: a.jpg, b.jpg - 3 regions, not saved - right click: second corner".
// Starts with the window's name and ": ", so that the window is still found
// by it; names at most three pages ("a.jpg, b.jpg, c.jpg and 14 more"). With
// a page view, says which page it shows and at what zoom ("page b.jpg at
// 400%").
//
// In a job (`options.job`) the pages are counted rather than named: on the
// tiled canvas "image: 40 pages - 37 regions", in the page view "image:
// p003.jpg - 3 of 40 - 12 regions" (that page's regions, and ", not saved"
// when that page has changes no save wrote). `options.news`, when given,
// follows as a part of its own ("saved", "autosave failed: ...").
struct TitleOptions {
  bool job = false;
  std::string news;
  // On the tiled canvas of a job shown in sheets: the sheet shown (from 0)
  // and their number, said as "sheet 2 of 13"; 0 sheets for none.
  int sheet = 0;
  int sheets = 0;
};
std::string ImageWindowTitle(const Document& document, int clickState,
                             const PageView* view = nullptr,
                             const TitleOptions& options = TitleOptions());

// What the next click does in click state `clickState`, e.g. "right
// click: second corner"; kGroupHint for several regions selected together.
std::string NextClickHint(int clickState);
// The click state the title tells of while several regions are selected
// together: no state of the machine (it is kSelected), a hint of its own.
inline constexpr int kGroupHint = 100;

}  // namespace veld

#endif  // VELD_MARKING_WINDOW_TITLE_H_
