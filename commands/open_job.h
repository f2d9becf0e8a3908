// Opening a job: its pages, each with the regions of its annotation file,
// and every problem on the way in one list.
#ifndef VELD_COMMANDS_OPEN_JOB_H_
#define VELD_COMMANDS_OPEN_JOB_H_

#include <string>
#include <vector>

#include "commands/job_pages.h"
#include "model/document.h"

namespace veld {

// A file of a job that could not be opened as it should, and why.
struct JobProblem {
  std::string file;    // the image or annotation file, as the job names it
  std::string reason;  // a sentence fragment, as Status reasons are
};

// Opens `page` (OpenPageImage) and loads its annotation file onto it
// (LoadAnnotationFile), appending to `problems` what went wrong; true when
// the page is open (also when it was open already: then nothing is read).
// - An image that cannot be read is no page; its annotation file is not
//   read. An image decoded through damage is a page, and a problem.
// - The annotation file's regions are the page's, saved as read, and it is
//   the page's file (path and format, with the hash of its bytes).
// - Where no file is beside the image, `page.annotation` in the tool's own
//   dialect is the page's file, for the first save to create.
// - A file there that is not read whole - unreadable, of no format the tool
//   reads, damaged (read in part: what was read is on the page), or the
//   annotation of another image - is a problem, and the page's file is
//   marked not read (Page::fileNotRead): no save replaces it unasked.
bool OpenJobPage(Document& document, const JobPage& page, std::vector<JobProblem>* problems);

struct OpenedJob {
  int pagesOpen = 0;                 // pages of the job open in the document
  std::vector<JobProblem> problems;  // in the order of the pages
};

// OpenJobPage for each of `pages` in order; no problem stops the others.
OpenedJob OpenJob(Document& document, const std::vector<JobPage>& pages);

}  // namespace veld

#endif  // VELD_COMMANDS_OPEN_JOB_H_
