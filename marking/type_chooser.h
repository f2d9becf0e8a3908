#ifndef VELD_MARKING_TYPE_CHOOSER_H_
#define VELD_MARKING_TYPE_CHOOSER_H_

#include <string>

namespace veld {

// The outcome of one type choice.
struct TypeChoice {
  // Number (1..17) of the type clicked last; -1 when none was clicked; 0
  // for a type of another set that is none of the seventeen (typeName).
  int number = -1;
  // Whether the user confirmed it (OK). Escape or the window's close cancel
  // the choice, whatever was clicked before: the edit that asked is dropped.
  bool confirmed = false;
  // The type chosen when it is none of the seventeen ("list-item"); empty
  // otherwise.
  std::string typeName = {};
};

// Asks the user for a region type. The application shows the region-type
// dialog; tests supply their own choices.
class TypeChooser {
 public:
  virtual ~TypeChooser() = default;
  // Runs the choice modally.
  virtual TypeChoice ChooseType() = 0;
};

}  // namespace veld

#endif  // VELD_MARKING_TYPE_CHOOSER_H_
