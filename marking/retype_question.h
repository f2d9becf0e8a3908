#ifndef VELD_MARKING_RETYPE_QUESTION_H_
#define VELD_MARKING_RETYPE_QUESTION_H_

#include <string>

#include "model/records.h"

namespace veld {

// Asks the user whether a region may be given another type when that would
// drop what its file holds for the old type only (a text region's lines and
// words). The application asks with a message box; tests answer themselves.
class RetypeQuestion {
 public:
  virtual ~RetypeQuestion() = default;
  // Whether `region` may become of type `typeName`: true at once when the
  // retype drops nothing; otherwise asked modally, true when the user agrees
  // to drop it. False keeps the region as it is.
  virtual bool MayRetype(const Region& region, const std::string& typeName) = 0;
};

}  // namespace veld

#endif  // VELD_MARKING_RETYPE_QUESTION_H_
