// Opening a job: its pages, each with the regions of its annotation file,
// and every problem on the way in one list.
#ifndef VELD_COMMANDS_OPEN_JOB_H_
#define VELD_COMMANDS_OPEN_JOB_H_

#include <functional>
#include <string>
#include <vector>

#include "commands/job_pages.h"
#include "model/decoded_page_cache.h"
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

// Told of each page of a job as it is opened, in the order of the pages:
// whether it is open, and its problems (as OpenJobPage gives them).
using JobPageOpened =
    std::function<void(const JobPage& page, bool open, const std::vector<JobProblem>& problems)>;

// How a job's pages are opened.
struct JobOpening {
  // Where the pages' pixels are kept (see OpenPageImage): null, the pages
  // hold their own whole.
  DecodedPageCache* cache = nullptr;
  // The workers that decode images ahead of the page being opened
  // (RunInInputOrder); 1 decodes each in turn on the calling thread.
  int jobs = 1;
  JobPageOpened opened;  // may be empty
};

// OpenJobPage for each of `pages` in order; no problem stops the others.
// With a cache, each image is decoded at the scale of its cell on the
// canvas of all the document's pages and these.
OpenedJob OpenJob(Document& document, const std::vector<JobPage>& pages,
                  const JobOpening& how = JobOpening());

}  // namespace veld

#endif  // VELD_COMMANDS_OPEN_JOB_H_
