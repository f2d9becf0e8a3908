#ifndef VELD_MARKING_TYPE_CHOOSER_H_
#define VELD_MARKING_TYPE_CHOOSER_H_

namespace veld {

// Asks the user for a region type. The application shows the region-type
// dialog; tests supply their own choices.
class TypeChooser {
 public:
  virtual ~TypeChooser() = default;
  // Runs the choice modally and returns the number (1..17) of the type clicked
  // last, or -1 when the choice ended without any.
  virtual int ChooseType() = 0;
};

}  // namespace veld

#endif  // VELD_MARKING_TYPE_CHOOSER_H_
