// What reading an annotation file gives, in whichever format it is: the
// annotation, or the reason why not, and what was left out.
#ifndef VELD_FORMATS_READ_OUTCOME_H_
#define VELD_FORMATS_READ_OUTCOME_H_

#include <cstddef>
#include <string>

#include "model/records.h"
#include "model/status.h"

namespace veld {

// The layout a file was read as.
enum class AnnotationDialect { kNone, kOwn, kPolygon, kPage, kAlto, kHocr, kVoc };

// What a file holds that the reader did not turn into regions with points,
// by reason. Such regions are never drawn and never saved.
struct RegionsLeftOut {
  // Objects of the polygon dialect that are not live: their second element
  // does not read "0" (real files mark deleted objects so), or is missing.
  int markedDeleted = 0;
  // Live objects with neither points nor a usable box: only a "segm" mask,
  // which is an image of its own.
  int maskOnly = 0;
  // Live objects without "polygon" points or "segm", and region elements of
  // the own dialect without a point (no "regionCoordinate", or fewer than
  // two numbers in it). They are read as regions without points.
  int withoutPoints = 0;
  // Blocks of a layout engine's file (ALTO, hOCR) whose box is unusable: a
  // number missing or no number, a negative size, or lying outside the page.
  int badBox = 0;

  int total() const { return markedDeleted + maskOnly + withoutPoints + badBox; }
};

// What became of a file.
enum class ReadResult {
  // Read whole as one of the two dialects.
  kRead,
  // The file is not well-formed XML after its start, but its root is of
  // either dialect: what stood before the fault was read.
  kReadInPart,
  // Nothing was read (see ReadOutcome::reason); the caller must leave its
  // state unchanged.
  kRefused,
};

struct ReadOutcome {
  ReadResult result = ReadResult::kRefused;
  // Empty when the file was read whole; otherwise why not, to show after the
  // file's name. Refused: the file could not be read (missing, no regular
  // file, larger than kMaxAnnotationFileBytes), it holds no root element
  // (empty, no XML, not well-formed before its root, UTF-16, a document type
  // declaration that TinyXML cannot read past), it is not valid UTF-8 where
  // it says it is, it nests elements deeper than kMaxElementNesting, it is of
  // neither dialect, or a number in it is no number or out of range. Read in
  // part: TinyXML's description of the fault and its line. Texts taken from
  // the file are quoted short (see QuoteForMessage).
  std::string reason;
  // The annotation read, also when read in part; the default ImageAnnotation
  // when refused.
  ImageAnnotation annotation;
  // kNone when refused.
  AnnotationDialect dialect = AnnotationDialect::kNone;
  // The id of the format's row in the formats table; "" when refused.
  std::string format;
  // Counted over what was read, also when read in part; zero when refused.
  RegionsLeftOut leftOut;
  // Why it was refused, as a kind: missing, unreadable, refused (too large,
  // no regular file) or malformed (anything about its content).
  Status::Kind kind = Status::Kind::kOk;
  // Refused because the file could not be read or holds no root element:
  // the open command then writes "rooot" to standard output.
  bool noRootElement = false;
};

// The largest annotation file that is read, in bytes: a file of the tool's own
// dialect with a million regions has about 190 MB.
inline constexpr std::size_t kMaxAnnotationFileBytes = 256'000'000;

}  // namespace veld

#endif  // VELD_FORMATS_READ_OUTCOME_H_
