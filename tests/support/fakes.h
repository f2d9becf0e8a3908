// Stand-ins for what the marking core asks of the user interface: a type
// choice, whether a retype may drop what a file holds, and a window to show
// the canvas in.
#ifndef VELD_TESTS_SUPPORT_FAKES_H_
#define VELD_TESTS_SUPPORT_FAKES_H_

#include <deque>
#include <functional>
#include <string>

#include "marking/retype_question.h"
#include "marking/type_chooser.h"
#include "views/image_window.h"

namespace veld::testing {

// Answers each type choice with the next number of a script, confirmed as
// with OK; kCancel, or a script used up, is a choice cancelled with Escape.
// Runs `during` inside the choice when set.
class ScriptedChooser : public TypeChooser {
 public:
  static constexpr int kCancel = -1;
  std::deque<int> script;
  std::function<void()> during;
  int calls = 0;

  TypeChoice ChooseType() override {
    ++calls;
    if (during) during();
    if (script.empty()) return TypeChoice{};
    const int chosen = script.front();
    script.pop_front();
    return TypeChoice{chosen, chosen != kCancel};
  }
};

// Answers every retype question with `answer`, counting them.
class AnsweringRetypeQuestion : public RetypeQuestion {
 public:
  bool answer = true;
  int calls = 0;
  bool MayRetype(const Region&, const std::string&) override {
    ++calls;
    return answer;
  }
};

// Keeps what was shown last.
class RecordingWindow : public ImageWindow {
 public:
  int shows = 0;
  std::string name;
  cv::Mat image;

  Status Show(const std::string& windowName, const cv::Mat& shown) override {
    ++shows;
    name = windowName;
    image = shown.clone();
    return Status::Ok();
  }
  void Close(const std::string&) override {}
  void SetTitle(const std::string&, const std::string& shown) override { title = shown; }
  std::string title;  // the last title set
};

}  // namespace veld::testing

#endif  // VELD_TESTS_SUPPORT_FAKES_H_
