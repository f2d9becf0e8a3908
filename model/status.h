// The one error channel of the core: success, or a kind and a reason. Every
// core operation that can fail returns a Status instead of throwing, so that
// the user interface can say what went wrong with the file the user chose
// ("Cannot open %1: %2"), and a caller can tell a missing file from a broken
// one without reading the words.
#ifndef VELD_MODEL_STATUS_H_
#define VELD_MODEL_STATUS_H_

#include <string>
#include <utility>

namespace veld {

class Status {
 public:
  enum class Kind {
    kOk,
    kMissing,     // there is no such file
    kUnreadable,  // it is there but cannot be read (rights, a device, a read error)
    kMalformed,   // read, but its content is not what it must be
    kRefused,     // refused on purpose: too large, unsafe, not a file to replace
    kNoMemory,    // memory ran out on the way
    kFailed,      // any other failure (a write, the window system)
  };

  // The default Status is success.
  Status() = default;

  static Status Ok() { return Status(); }
  // `reason` is a short, human-readable sentence fragment such as
  // "the file is empty"; it must not be empty.
  static Status Error(std::string reason) { return Status(Kind::kFailed, std::move(reason)); }
  static Status Missing(std::string reason) { return Status(Kind::kMissing, std::move(reason)); }
  static Status Unreadable(std::string reason) {
    return Status(Kind::kUnreadable, std::move(reason));
  }
  static Status Malformed(std::string reason) {
    return Status(Kind::kMalformed, std::move(reason));
  }
  static Status Refused(std::string reason) { return Status(Kind::kRefused, std::move(reason)); }
  static Status NoMemory(std::string reason) { return Status(Kind::kNoMemory, std::move(reason)); }
  // A failure of `kind` (not kOk, which is taken as kFailed).
  static Status OfKind(Kind kind, std::string reason) {
    return Status(kind == Kind::kOk ? Kind::kFailed : kind, std::move(reason));
  }

  bool ok() const { return kind_ == Kind::kOk; }
  Kind kind() const { return kind_; }
  // Empty for success.
  const std::string& reason() const { return reason_; }

 private:
  Status(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}

  Kind kind_ = Kind::kOk;
  std::string reason_;
};

}  // namespace veld

#endif  // VELD_MODEL_STATUS_H_
