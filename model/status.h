// A small success-or-reason value. Core operations that can fail return a
// Status instead of throwing, so that the user interface can say what went
// wrong with the file the user chose.
#ifndef VELD_MODEL_STATUS_H_
#define VELD_MODEL_STATUS_H_

#include <string>
#include <utility>

namespace veld {

class Status {
 public:
  // The default Status is success.
  Status() = default;

  static Status Ok() { return Status(); }
  // `reason` is a short, human-readable sentence fragment such as
  // "the file is empty"; it must not be empty.
  static Status Error(std::string reason) { return Status(std::move(reason)); }

  bool ok() const { return !failed_; }
  // Empty for success.
  const std::string& reason() const { return reason_; }

 private:
  explicit Status(std::string reason) : failed_(true), reason_(std::move(reason)) {}

  bool failed_ = false;
  std::string reason_;
};

}  // namespace veld

#endif  // VELD_MODEL_STATUS_H_
