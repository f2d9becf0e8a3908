/*
 * Reads two sets of annotation files and pairs them by image name into pages for scoring.
 * ReadCompareSide first turns a side into a list of paths, from a folder, a single file or a list
 * file, then reads each path and stores the result under the image name it gives. ReadComparison
 * does this for both sides, joins their problems, files and identities, and builds one page per
 * distinct name. Two files of one side for the same image end the comparison, since the pairing
 * would be ambiguous.
 */
#include "commands/compare_inputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "formats/format_table.h"
#include "model/file_bytes.h"
#include "model/natural_order.h"
#include "model/page_image_types.h"
#include "scoring/scored_regions.h"

namespace veld {

namespace {

namespace fs = std::filesystem;

// Ignores case, so "PAGE.XML" counts too. The lambda takes an unsigned char because std::tolower
// is undefined for negative values.
bool EndsInXml(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return end == ".xml";
}

// The files of a folder that may be annotation files, in natural order;
// `passable` gets those that may as well be something else entirely (a
// note, a list): passed over when they are of no annotation format.
Status FolderFiles(const std::string& folder, std::vector<std::string>* files,
                   std::set<std::string>* passable) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  std::vector<std::string> names;
  while (!error && entries != fs::directory_iterator()) {
    const std::string name = entries->path().filename().string();
    // A separate code for the entry's type: an entry whose type cannot be told is skipped, while
    // an error in `error` ends the loop and fails the whole folder.
    std::error_code kind;
    if (!name.empty() && name[0] != '.' && !HasPageImageExtension(name) &&
        entries->is_regular_file(kind)) {
      names.push_back(name);
    }
    entries.increment(error);
  }
  if (error) return Status::Unreadable("the folder " + folder + " cannot be read: " + error.message());
  // A directory gives its entries in no set order; sorting makes the order of reading and of the
  // problem lines repeatable.
  std::sort(names.begin(), names.end(), NaturalLess);
  for (const std::string& name : names) {
    files->push_back((fs::path(folder) / name).string());
    // Holds the same full path as `files`, because ReadCompareSide looks it up by that string.
    if (!EndsInXml(name)) passable->insert(files->back());
  }
  return Status::Ok();
}

// The paths a list file names, one a line.
Status ListedFiles(const std::string& list, std::vector<std::string>* files) {
  std::string text;
  const Status read = ReadFileBytes(list, kMaxAnnotationFileBytes, &text);
  if (!read.ok()) return Status::OfKind(read.kind(), list + ": " + read.reason());
  // Empty when the list is a bare file name; joining a listed path to it then leaves that path
  // unchanged.
  const fs::path folder = fs::path(list).parent_path();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline still counts: in "a.xml\nb.xml" (11 bytes) the second line
    // ends at 11, `start` becomes 12 and the loop ends.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    const fs::path path(line.substr(first));
    files->push_back((path.is_absolute() ? path : folder / path).string());
  }
  return Status::Ok();
}

}  // namespace

ReadSide ReadCompareSide(const std::string& side, SideKeeps keeps) {
  ReadSide read;
  std::vector<std::string> files;
  std::set<std::string> passable;
  std::error_code error;
  const fs::file_status kind = fs::status(side, error);
  if (fs::is_directory(kind)) {
    read.status = FolderFiles(side, &files, &passable);
  } else if (!fs::exists(kind)) {
    read.status = Status::Missing(side + " does not exist");
  } else if (!FormatOfFile(side).empty()) {
    files.push_back(side);
  } else {
    read.status = ListedFiles(side, &files);
  }
  if (!read.status.ok()) return read;
  for (const std::string& file : files) {
    std::optional<FileIdentity> identity;
    ReadOutcome outcome = ReadAnnotationXml(file, &identity);
    // Both lists grow before any `continue`, so they stay in step for callers that index them
    // together.
    read.files.push_back(file);
    read.identities.push_back(identity);
    if (outcome.result != ReadResult::kRead) {
      // Only a refused file can be passed over silently; one read in part is a problem whatever
      // its name.
      if (outcome.result == ReadResult::kRefused && passable.count(file) != 0) continue;
      read.problems.push_back(file + ": " +
                              (outcome.result == ReadResult::kRefused
                                   ? outcome.reason
                                   : "read only in part: " + outcome.reason));
      continue;
    }
    // A copy, because the annotation that holds the name is moved away in the emplace below.
    const std::string name = outcome.annotation.imageName;
    std::vector<ScoredRegion> scored;
    if (keeps == SideKeeps::kScoredRegions) {
      scored = ScoredRegionsOf(outcome.annotation.regions, &read.leftOut);
      // Assigning a new vector lets go of the storage, which clear() would keep.
      outcome.annotation.regions = std::vector<Region>();
    }
    const auto [there, added] = read.byImage.emplace(
        name, ReadSide::File{file, std::move(outcome.annotation), std::move(scored)});
    if (!added) {
      read.status = Status::Refused(there->second.path + " and " + file +
                                    " are both for the image \"" + name + "\"");
      return read;
    }
  }
  return read;
}

ComparedInputs ReadComparison(const std::string& reference, const std::string& other) {
  ComparedInputs inputs;
  ReadSide sides[2] = {ReadCompareSide(reference, SideKeeps::kScoredRegions),
                       ReadCompareSide(other, SideKeeps::kScoredRegions)};
  // Joined before either status is checked, so a failed comparison still returns its problems and
  // files.
  for (const ReadSide& side : sides) {
    inputs.problems.insert(inputs.problems.end(), side.problems.begin(), side.problems.end());
    inputs.files.insert(inputs.files.end(), side.files.begin(), side.files.end());
    inputs.identities.insert(inputs.identities.end(), side.identities.begin(),
                             side.identities.end());
  }
  for (const ReadSide& side : sides) {
    if (!side.status.ok()) {
      inputs.status = side.status;
      return inputs;
    }
  }
  // Only the reference must hold something; with an empty other side, every page counts as
  // reference only.
  if (sides[0].byImage.empty()) {
    inputs.status = Status::Missing("the reference " + reference +
                                    " holds no annotation file that could be read");
    return inputs;
  }
  std::vector<std::string> names;
  for (const ReadSide& side : sides) {
    for (const auto& [name, file] : side.byImage) names.push_back(name);
  }
  inputs.leftOut = sides[0].leftOut + sides[1].leftOut;
  // Sorting brings equal names together, which std::unique needs. With p2 and p10 in the reference
  // and p2 and p3 in the other, the pages are p2, p3, p10, and each side has one page of its own.
  std::sort(names.begin(), names.end(), NaturalLess);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  inputs.pages.reserve(names.size());
  for (const std::string& name : names) {
    ComparedPage page;
    page.name = name;
    // Index 0 is the reference and 1 the other, as in `sides`. Each name comes up once, so its
    // regions can be moved out.
    std::vector<ScoredRegion>* lists[2] = {&page.reference, &page.other};
    bool there[2] = {false, false};
    for (int s = 0; s < 2; ++s) {
      const auto file = sides[s].byImage.find(name);
      if (file == sides[s].byImage.end()) continue;
      there[s] = true;
      *lists[s] = std::move(file->second.scored);
    }
    if (!there[1]) ++inputs.referenceOnly;
    if (!there[0]) ++inputs.otherOnly;
    inputs.pages.push_back(std::move(page));
  }
  return inputs;
}

}  // namespace veld
