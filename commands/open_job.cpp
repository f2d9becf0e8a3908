#include "commands/open_job.h"

#include <utility>

#include "commands/load_annotations.h"
#include "commands/open_image.h"
#include "formats/read_outcome.h"
#include "model/file_bytes.h"
#include "model/quoted_text.h"

namespace veld {

namespace {

// Why a file that FormatOfFile gave no format is not read: the reason the
// file cannot be read, or that it is of another kind.
std::string WhyNotRead(const std::string& path) {
  std::string bytes;
  const Status read = ReadFileBytes(path, kMaxAnnotationFileBytes, &bytes);
  return read.ok() ? "it is of no annotation format the tool reads" : read.reason();
}

}  // namespace

bool OpenJobPage(Document& document, const JobPage& page, std::vector<JobProblem>* problems) {
  const OpenedImage opened = OpenPageImage(document, page.image);
  if (!opened.status.ok()) {
    problems->push_back({page.image, opened.status.reason()});
    return false;
  }
  if (opened.alreadyOpen) return true;
  if (!opened.damage.empty()) {
    problems->push_back({page.image, "the decoder reported damage: " + opened.damage});
  }
  const int at = opened.page;
  if (!page.annotationThere) {
    document.SetPageFile(at, AnnotationFile{page.annotation, "veld"});
    return true;
  }
  // What stands there is kept unless the user says otherwise: the page's
  // file, marked not read, in the format it is of, or the own one.
  const auto notRead = [&](std::string reason) {
    problems->push_back({page.annotation, std::move(reason)});
    const Page& now = document.page(at);
    AnnotationFile file = now.file.path == page.annotation
                              ? now.file
                              : AnnotationFile{page.annotation,
                                               page.format.empty() ? "veld" : page.format};
    document.SetPageFile(at, std::move(file), true);
  };
  if (page.format.empty()) {
    notRead(WhyNotRead(page.annotation));
    return true;
  }
  const LoadResult loaded = LoadAnnotationFile(document, page.annotation, at);
  if (loaded.wasRead && loaded.page < 0) {
    notRead("it is the annotation of " + QuoteForMessage(loaded.imageName) + ", not of " +
            QuoteForMessage(document.page(at).image.name));
  } else if (loaded.alreadyLoaded) {
    notRead("its regions are on another page already");
  } else if (!loaded.status.ok()) {
    notRead(loaded.status.reason());
  }
  return true;
}

OpenedJob OpenJob(Document& document, const std::vector<JobPage>& pages) {
  OpenedJob job;
  for (const JobPage& page : pages) {
    if (OpenJobPage(document, page, &job.problems)) ++job.pagesOpen;
  }
  return job;
}

}  // namespace veld
