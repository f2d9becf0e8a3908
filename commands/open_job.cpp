#include "commands/open_job.h"

#include <utility>

#include "commands/load_annotations.h"
#include "commands/open_image.h"
#include "commands/ordered_workers.h"
#include "formats/read_outcome.h"
#include "model/file_bytes.h"
#include "model/quoted_text.h"
#include "views/grid_layout.h"

namespace veld {

namespace {

// Why a file that FormatOfFile gave no format is not read: the reason the
// file cannot be read, or that it is of another kind.
std::string WhyNotRead(const std::string& path) {
  std::string bytes;
  const Status read = ReadFileBytes(path, kMaxAnnotationFileBytes, &bytes);
  return read.ok() ? "it is of no annotation format the tool reads" : read.reason();
}

// The rest of OpenJobPage, once the image is decoded.
bool AddJobPage(Document& document, const JobPage& page, DecodedPageImage image,
                DecodedPageCache* cache, std::vector<JobProblem>* problems) {
  const OpenedImage opened = AddPageImage(document, page.image, std::move(image), cache);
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

}  // namespace

bool OpenJobPage(Document& document, const JobPage& page, std::vector<JobProblem>* problems) {
  DecodedPageImage image;
  if (document.FindPage(page.image) < 0) image = DecodePageImage(page.image, false, cv::Size());
  return AddJobPage(document, page, std::move(image), nullptr, problems);
}

OpenedJob OpenJob(Document& document, const std::vector<JobPage>& pages, const JobOpening& how) {
  OpenedJob job;
  const GridLayout layout =
      ComputeGridLayout(document.pageCount() + static_cast<int>(pages.size()));
  const cv::Size cell(layout.cellWidth, layout.cellHeight);
  const bool scaled = how.cache != nullptr;
  // Decoding is the work that takes time, and needs neither the document nor
  // the cache; the pages go in, and their files are read, in order here.
  RunInInputOrder<DecodedPageImage>(
      pages.size(), how.jobs,
      [&](std::size_t i) { return DecodePageImage(pages[i].image, scaled, cell); },
      [&](std::size_t i, DecodedPageImage&& image) {
        std::vector<JobProblem> problems;
        const bool open = AddJobPage(document, pages[i], std::move(image), how.cache, &problems);
        if (open) ++job.pagesOpen;
        if (how.opened) how.opened(pages[i], open, problems);
        job.problems.insert(job.problems.end(), problems.begin(), problems.end());
      });
  return job;
}

}  // namespace veld
