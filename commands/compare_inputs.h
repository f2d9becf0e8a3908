// The two sides of `veld compare` and of the review, read: each side's
// annotation files through the formats table, paired page by page by the
// image name each file gives.
#ifndef VELD_COMMANDS_COMPARE_INPUTS_H_
#define VELD_COMMANDS_COMPARE_INPUTS_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/file_identity.h"
#include "model/records.h"
#include "model/status.h"
#include "scoring/agreement.h"

namespace veld {

// What ReadCompareSide keeps of each file read: its annotation, or only
// what a comparison takes of its regions (the rest let go at once, so that
// the regions of 10,000 files are never held all at once).
enum class SideKeeps { kAnnotations, kScoredRegions };

// One side's annotation files read, by the image name each gives.
struct ReadSide {
  struct File {
    std::string path;
    // Image pixels, as the file gives them; without its regions when the
    // side keeps kScoredRegions.
    ImageAnnotation annotation;
    // With kScoredRegions: ScoredRegionsOf the file's regions.
    std::vector<ScoredRegion> scored;
  };
  // Ok, or why the side cannot be compared at all: it is not there, or two
  // of its files are for the same image (the reason names both).
  Status status;
  std::map<std::string, File> byImage;
  // A line for each file that could not be read whole ("FILE: reason"):
  // it counts as absent.
  std::vector<std::string> problems;
  // Every file read or tried, in the order read, and the identity of each
  // as it was opened (none for one that could not be opened).
  std::vector<std::string> files;
  std::vector<std::optional<FileIdentity>> identities;
  // With kScoredRegions: the regions of the files kept that were left out
  // for want of two distinct points.
  int leftOut = 0;
};

// Reads the side `side` (a narrow path): a folder, whose regular files that
// are no page images (by name) and not hidden are taken for annotation files
// when their content is of a format the tool reads (one whose name ends in
// ".xml" and cannot be read is a problem; any other such file is passed
// over); an annotation file; or any other file as a list of annotation
// files, one path a line (relative to the list's folder; blank lines
// skipped), each of which must read.
ReadSide ReadCompareSide(const std::string& side, SideKeeps keeps = SideKeeps::kAnnotations);

// Both sides read and paired.
struct ComparedInputs {
  // Ok, or why nothing can be compared: a side that cannot be read
  // (ReadSide::status), or a reference without a single annotation file read.
  Status status;
  // One page per image name on either side, in natural order of the names;
  // a side without a file for it has no regions there.
  std::vector<ComparedPage> pages;
  // Both sides' problems, the reference's first.
  std::vector<std::string> problems;
  // Both sides' files read or tried, and their identities (ReadSide::files,
  // ReadSide::identities).
  std::vector<std::string> files;
  std::vector<std::optional<FileIdentity>> identities;
  // The pages with a file on one side only.
  int referenceOnly = 0, otherOnly = 0;
  // Regions of either side left out for want of two distinct points.
  int leftOut = 0;
};

ComparedInputs ReadComparison(const std::string& reference, const std::string& other);

}  // namespace veld

#endif  // VELD_COMMANDS_COMPARE_INPUTS_H_
