// A COCO file written as a stream: each image and its annotations go out as
// they come, so that a batch of any number of pages holds one page at a time.
#ifndef VELD_COMMANDS_COCO_STREAM_H_
#define VELD_COMMANDS_COCO_STREAM_H_

#include <cstdio>
#include <string>
#include <utility>

#include "formats/coco_categories.h"
#include "formats/coco_writer.h"
#include "model/status.h"

namespace veld {

// Writes the text of one COCO file (CocoText) to `out` as the images are
// appended. The images' entries go to `out` at once; the annotations' entries,
// which the file holds after all the images, wait in a spill file without a
// name in `folder` (on the disk of the output, not in memory), and are copied
// after the images by Finish. A stream that is not finished leaves nothing
// behind: the spill file has no name. Not for several threads.
class CocoStream {
 public:
  // `out` stays the caller's; the entries' categories are those
  // `categories` gives, as CocoText does.
  CocoStream(std::FILE* out, CategorySet categories)
      : out_(out), text_(std::move(categories)) {}
  ~CocoStream();
  CocoStream(const CocoStream&) = delete;
  CocoStream& operator=(const CocoStream&) = delete;

  // Makes the spill file in `folder` and writes the file's head. Fails with
  // the system's reason.
  Status Open(const std::string& folder);
  // Writes the image of `part` (its ids the next ones) and spills its
  // annotations. Fails with the system's reason on a write that fails.
  Status Append(const CocoImagePart& part);
  // Writes the annotations after the images, then the categories and the
  // end of the file, and flushes `out`.
  Status Finish();

  long long images() const { return text_.images(); }

 private:
  std::FILE* out_;
  std::FILE* spill_ = nullptr;
  CocoText text_;
  std::string images_, annotations_;  // the last image's texts, reused
};

}  // namespace veld

#endif  // VELD_COMMANDS_COCO_STREAM_H_
