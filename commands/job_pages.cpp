/*
 * Turns a folder, or a list of image paths, into the pages of a job. Both ways end in PageOfImage,
 * which works out the annotation path and inspects what stands there. The folder way gathers and
 * sorts bare names before it builds any page, so a listing that fails carries a status and no
 * pages.
 */
#include "commands/job_pages.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "formats/format_table.h"
#include "model/file_name.h"
#include "model/natural_order.h"
#include "model/page_image_types.h"

namespace veld {

namespace {

namespace fs = std::filesystem;

JobPage PageOfImage(const std::string& image) {
  JobPage page;
  page.image = image;
  page.annotation =
      (fs::path(image).parent_path() / AnnotationFileNameFor(FileNameOfPath(image))).string();
  struct stat info;
  // lstat does not follow links, so a link whose target is gone still counts as something standing
  // there.
  page.annotationThere = lstat(page.annotation.c_str(), &info) == 0;
  if (page.annotationThere) {
    const std::string format = FormatOfFile(page.annotation);
    const Format* row = FormatById(format);
    // A format without a reader in the table leaves `format` empty, though annotationThere stays
    // true.
    if (row != nullptr && row->read != nullptr) page.format = format;
  }
  return page;
}

Status FolderProblem(const std::error_code& error) {
  if (error == std::errc::no_such_file_or_directory) {
    return Status::Missing("the folder does not exist");
  }
  if (error == std::errc::not_a_directory) return Status::Refused("it is not a folder");
  return Status::Unreadable("the folder cannot be read: " + error.message());
}

}  // namespace

JobListing ListJobPages(const std::string& folder) {
  JobListing listing;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) {
    listing.status = FolderProblem(error);
    return listing;
  }
  std::vector<std::string> names;
  while (!error && entries != fs::directory_iterator()) {
    const std::string name = entries->path().filename().string();
    // Kept apart from `error`: an entry whose type cannot be told is skipped and does not end the
    // listing.
    std::error_code kind;
    if (!name.empty() && name[0] != '.' && HasPageImageExtension(name) &&
        entries->is_regular_file(kind)) {
      names.push_back(name);
    }
    entries.increment(error);
  }
  // A failure midway drops the names gathered so far, so a partial listing is not taken for the
  // whole folder.
  if (error) {
    listing.status = FolderProblem(error);
    return listing;
  }
  if (names.empty()) {
    listing.status = Status::Missing("no page images in " + folder);
    return listing;
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  listing.pages.reserve(names.size());
  for (const std::string& name : names) {
    listing.pages.push_back(PageOfImage((fs::path(folder) / name).string()));
  }
  return listing;
}

std::vector<JobPage> JobPagesOfFiles(const std::vector<std::string>& files) {
  std::vector<JobPage> pages;
  pages.reserve(files.size());
  for (const std::string& file : files) pages.push_back(PageOfImage(file));
  return pages;
}

}  // namespace veld
