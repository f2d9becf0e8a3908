// Steps of the main dialog that the end-to-end benchmarks drive through the
// X server (see bench/x_screen.h): a file dialog opened and typed into, the
// image window's title after a step, the message box that ends OpenXML.
// Header only.
#ifndef VELD_BENCH_MAIN_DIALOG_STEPS_H_
#define VELD_BENCH_MAIN_DIALOG_STEPS_H_

#include <string>
#include <utility>
#include <vector>

#include "marking/window_title.h"
#include "model/document.h"

#include "bench/x_screen.h"  // last: Xlib's macros

namespace veld::bench {

// Opens the file dialog of the main dialog's command under `keys` and types
// `path` into it, everything but the Return.
inline void PrepareFileDialog(Screen& screen, const Session& session, const char* keys,
                              const std::string& path) {
  Focus(session.dialog);
  Run(std::string("xdotool key ") + keys);
  Window dialog = 0;
  screen.WaitUntil([&] { return (dialog = screen.Titled("Open")) != 0; }, 30000,
                   "the file dialog");
  screen.Settle(200);
  Focus(dialog);
  const std::string name = path.substr(path.rfind('/') + 1);  // in the working folder
  Run("xdotool type --delay 5 '" + name + "'");
  screen.Settle(300);
}

// The title that the image window shows for `pages` of the benchmark with
// `regions` regions and the click state `clickState`.
inline std::string ImageTitle(int pages, int regions, int clickState) {
  Document document;
  for (int k = 1; k <= pages; ++k) {
    PageImage image;
    image.name = "page" + std::to_string(k) + ".jpg";
    document.AddPage(std::move(image));
  }
  // As read from a file onto page 1: nothing unsaved.
  if (regions > 0) {
    document.LoadRegions(0, std::vector<Region>(static_cast<size_t>(regions)), AnnotationFile(),
                         "");
  }
  return ImageWindowTitle(document, clickState);
}

// Dismisses the message box that OpenXML ends with: the first window titled
// "VELD" mapped since position `from` of the log.
inline void DismissMessage(Screen& screen, size_t from) {
  Window box = 0;
  screen.WaitUntil(
      [&] {
        for (size_t i = from; i < screen.log().size(); ++i) {
          const auto& seen = screen.log()[i];
          if (seen.kind == Screen::Seen::kMap && screen.TitleOf(seen.window) == "VELD") {
            box = seen.window;
            return true;
          }
        }
        return false;
      },
      30000, "the message after OpenXML");
  screen.Settle(200);
  Focus(box);
  screen.Key(XK_Return);
  screen.WaitUntil([&] { return screen.TitleOf(box).empty() || !screen.IsMapped(box); }, 30000,
                   "the message to close");
  screen.Settle();
}

}  // namespace veld::bench

#endif  // VELD_BENCH_MAIN_DIALOG_STEPS_H_
