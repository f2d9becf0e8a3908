// The pages of a job: the page images of a folder (`veld DIR`) or those the
// user named (`veld FILES...`), each with the annotation file beside it.
#ifndef VELD_COMMANDS_JOB_PAGES_H_
#define VELD_COMMANDS_JOB_PAGES_H_

#include <string>
#include <vector>

#include "model/status.h"

namespace veld {

// One page of a job, before anything of it is opened.
struct JobPage {
  std::string image;  // the page image's path: the folder's path and its name
  // Its annotation file: NAME.xml beside the image (AnnotationFileNameFor),
  // where the page's regions are read from and saved to.
  std::string annotation;
  // Whether something stands at `annotation` (a file, a folder, a link).
  bool annotationThere = false;
  // The format of that file as its content tells (FormatOfFile), when it is
  // one the tool reads; "" when nothing is there or what is there is no such
  // file (unreadable, of another kind): then it is not the page's file.
  std::string format;
};

// What a folder holds for a job.
struct JobListing {
  // Ok when there are pages. Otherwise why not: the folder is missing, is no
  // folder or cannot be read (the system's reason), or it holds no page
  // image ("no page images in DIR", with no pages).
  Status status;
  std::vector<JobPage> pages;
};

// The page images of `folder` (an absolute narrow path, which the pages'
// paths start with; not its subfolders): every
// regular file, or link to one, whose name has one of PageImageExtensions
// (in any case), except hidden ones (a name starting with "."; copies of a
// folder from other systems leave "._p1.jpg" and the like), in natural
// order of their names (NaturalLess), each with its annotation file.
JobListing ListJobPages(const std::string& folder);

// The images `files` (narrow paths) as pages of a job, in the given order,
// each with its annotation file; nothing is left out: what cannot be
// opened is reported when the job opens.
std::vector<JobPage> JobPagesOfFiles(const std::vector<std::string>& files);

}  // namespace veld

#endif  // VELD_COMMANDS_JOB_PAGES_H_
