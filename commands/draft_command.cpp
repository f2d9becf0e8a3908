/*
 * Drafts page-layout regions for a list of images with tesseract's layout analysis and writes one
 * annotation file per image, or one COCO file for the batch. RunDraft parses and checks the whole
 * command line, then the language files, then optionally fits the style to corrected examples, all
 * before the output folder is touched. Workers run the drafting step, borrowing an engine from
 * EnginePool for each page. A second step takes their results in input order and does the writing,
 * counting and messages. For COCO the pages gather in memory and are written once at the end.
 */
#include "commands/draft_command.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>

#include "commands/convert_command.h"
#include "commands/ordered_workers.h"
#include "drafting/draft_page.h"
#include "drafting/draft_style_fit.h"
#include "drafting/layout_engine.h"
#include "formats/annotation_writer.h"
#include "formats/coco_writer.h"
#include "formats/format_table.h"
#include "model/file_name.h"

namespace veld {

namespace {

constexpr const char kUsage[] =
    "usage: veld draft [--to veld|page|coco] --output OUT [--lang L] [--level block|paragraph]\n"
    "                  [--like DIR] [--jobs N] IMAGE...\n"
    "  veld, page: OUT is a folder; each IMAGE gives OUT/<its stem>.xml\n"
    "  coco:       OUT is one JSON file for all IMAGEs\n";

constexpr const char kOptions[] =
    "\n"
    "Drafts the regions of page images with tesseract's layout analysis (no text\n"
    "recognition): paragraphs, headings, captions, tables, images, separators,\n"
    "running heads and feet, page numbers and notes in the margin. A page that\n"
    "cannot be drafted is reported and the others go on.\n"
    "\n"
    "Options:\n"
    "  --to FORMAT       veld (the default), page or coco\n"
    "  --output OUT      the folder (veld, page) or the file (coco) to write\n"
    "  --lang L          tesseract's language files to use, as eng or eng+deu\n"
    "                    (default: eng, or the first installed)\n"
    "  --level LEVEL     paragraph (the default) or block: one region for each\n"
    "                    paragraph, or for each block of text\n"
    "  --like DIR        fit the draft to the annotation files in DIR, pages of\n"
    "                    the same job that a person corrected, with their images\n"
    "                    beside them: the level, the types that stand where, the\n"
    "                    smallest region, whether separators are marked\n"
    "  --jobs N          pages drafted at once (default: the number of cores)\n"
    "  -h, --help        print this help and end\n"
    "\n"
    "Exit status: 0 when every page was drafted, 1 when any failed, 2 for a\n"
    "command line that is wrong.\n";

// Gives back the exit status for a wrong command line, so that a check can report and leave in one
// return statement.
int Usage(std::FILE* err, const std::string& why) {
  std::fprintf(err, "veld draft: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// The engines of a batch, one for each worker at a time: an engine is made
// when a worker finds none free, so a batch makes at most as many as it has
// workers, and each is used by one thread at a time.
class EnginePool {
 public:
  explicit EnginePool(std::string languages) : languages_(std::move(languages)) {}

  // The lock covers only the list of free engines. Opening a new one happens after it is released,
  // so that a worker waiting on a slow start does not hold up others that take or give back
  // engines.
  Status Take(std::unique_ptr<LayoutEngine>* engine) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        *engine = std::move(free_.back());
        free_.pop_back();
        return Status::Ok();
      }
    }
    return LayoutEngine::Open(languages_, engine);
  }
  // To be called after each successful Take, also when the drafting failed. An engine dropped
  // instead is destroyed with its pointer, and a later Take has to open another.
  void Give(std::unique_ptr<LayoutEngine> engine) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(engine));
  }

 private:
  std::string languages_;
  // Guards free_ alone; languages_ does not change after construction and is read without the
  // lock.
  std::mutex mutex_;
  std::vector<std::unique_ptr<LayoutEngine>> free_;
};

// One page on its way from a worker to the taking step; the draft is used only when the status is
// ok.
struct PageResult {
  Status status;
  ImageAnnotation draft;
};

// Removes the folder and the last extension only: "scans/p1.tif" gives "p1", and "p1.old.tif"
// gives "p1.old".
std::string StemOf(const std::string& path) {
  return std::filesystem::path(FileNameOfPath(path)).stem().string();
}

}  // namespace

int RunDraft(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  // Looked for before any parsing, so that help is printed even when the rest of the command line
  // is wrong. After "--" the same words are image names.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::fprintf(out, "%s%s%s", kUsage, kOptions, AboutLines().c_str());
      return 0;
    }
  }
  std::string to = "veld", output, language, level, like, jobsText;
  std::vector<std::string> images;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string* value = nullptr;
    if (!optionsEnd) {
      if (arg == "--") {
        optionsEnd = true;
        continue;
      }
      if (arg == "--to") value = &to;
      if (arg == "--output") value = &output;
      if (arg == "--lang") value = &language;
      if (arg == "--level") value = &level;
      if (arg == "--like") value = &like;
      if (arg == "--jobs") value = &jobsText;
    }
    // An option takes the next argument whatever it looks like, and the last one given wins.
    // Anything else not starting with "--" is an image, even with a single leading dash.
    if (value != nullptr) {
      if (i + 1 >= args.size()) return Usage(err, arg + " needs a value");
      *value = args[++i];
    } else if (!optionsEnd && arg.rfind("--", 0) == 0) {
      return Usage(err, "unknown option " + arg);
    } else {
      images.push_back(arg);
    }
  }
  // COCO is let through without a writer of its own here, since its pages go through CocoSet and
  // not through format->write.
  const Format* format = FormatById(to);
  if (to != "coco" && (format == nullptr || format->write == nullptr))
    return Usage(err, "--to must be veld, page or coco");
  if (output.empty()) return Usage(err, "--output is missing");
  if (images.empty()) return Usage(err, "no images to draft");
  if (!level.empty() && level != "block" && level != "paragraph")
    return Usage(err, "--level must be block or paragraph");
  int jobs = DefaultJobs();
  if (!jobsText.empty()) {
    char* end = nullptr;
    // The end pointer refuses text without digits and trailing characters, as in "4x". A number
    // too large for long comes back as the largest or smallest long, which the range check
    // refuses.
    const long asked = std::strtol(jobsText.c_str(), &end, 10);
    if (end == jobsText.c_str() || *end != '\0' || asked < 1 || asked > 1024)
      return Usage(err, "--jobs must be a number from 1 to 1024");
    jobs = static_cast<int>(asked);
  }
  if (language.empty()) language = DefaultDraftLanguage();
  // Checked once up front, so that a missing language ends the run with one message instead of
  // failing every page.
  const Status installed = CheckTraineddata(language);
  if (!installed.ok()) {
    std::fprintf(err, "veld draft: %s\n", installed.reason().c_str());
    std::fprintf(out, "Drafted no page: the layout engine cannot start.\n");
    return 1;
  }
  EnginePool engines(language);

  DraftStyle style;
  if (!like.empty()) {
    std::unique_ptr<LayoutEngine> engine;
    // Borrowed from the same pool as the workers' engines, so that the one opened for fitting is
    // used again for the first pages.
    Status fitted = engines.Take(&engine);
    FitReport report;
    if (fitted.ok()) {
      fitted = FitDraftStyleToFolder(*engine, like, &style, &report);
      engines.Give(std::move(engine));
    }
    if (!fitted.ok()) {
      std::fprintf(err, "veld draft: --like %s: %s\n", like.c_str(), fitted.reason().c_str());
      std::fprintf(out, "Drafted no page: the examples could not be read.\n");
      return 1;
    }
    std::fprintf(err, "veld draft: fitted to %d page%s of %s: %s\n", report.pages,
                 report.pages == 1 ? "" : "s", like.c_str(), report.summary.c_str());
  }
  // Set after the fit, so that a level given on the command line overrides the one fitted from the
  // examples.
  if (level == "block") style.level = DraftLevel::kBlock;
  if (level == "paragraph") style.level = DraftLevel::kParagraph;

  if (to != "coco") {
    std::error_code error;
    std::filesystem::create_directories(output, error);
    // The folder's existence decides, not the error code: one that was already there is as good as
    // one just made.
    if (!std::filesystem::is_directory(output)) {
      std::fprintf(err, "veld draft: cannot make the folder %s\n", output.c_str());
      std::fprintf(out, "Drafted no page: the output folder cannot be made.\n");
      return 1;
    }
    // The names this run will write, for clearing their leftover temporary files once here; the
    // writes themselves have that clearing turned off below.
    std::set<std::string> names;
    for (const std::string& image : images) names.insert(StemOf(image) + ".xml");
    RemoveStaleTemporaries(output, names);
  }
  ReplaceOptions replace;
  replace.followLink = false;
  replace.removeStaleTemporaries = false;
  const bool terminal = isatty(fileno(err)) != 0;
  // From here to cocoCounts, state changed only in the taking step, which runs for one result at a
  // time, so it needs no lock.
  CocoSet coco;
  std::set<std::string> written;
  int failed = 0, empty = 0;
  long long regions = 0;
  CocoRegionCounts cocoCounts;

  // Runs on several threads at once: it may read images and style but must not change them, and
  // the engine goes back before the page's status is looked at.
  const std::function<PageResult(std::size_t)> work = [&](std::size_t i) {
    PageResult result;
    std::unique_ptr<LayoutEngine> engine;
    result.status = engines.Take(&engine);
    if (!result.status.ok()) return result;
    result.status = DraftImageFile(*engine, images[i], style, &result.draft);
    engines.Give(std::move(engine));
    return result;
  };
  const std::function<void(std::size_t, PageResult&&)> take = [&](std::size_t i,
                                                                    PageResult&& result) {
    const std::string& image = images[i];
    if (terminal) {
      std::fprintf(err, "\r\033[K[%zu/%zu] %s", i + 1, images.size(), image.c_str());
      std::fflush(err);
    }
    Status status = result.status;
    if (status.ok() && to == "coco") {
      status = coco.Add(result.draft, &cocoCounts);
    } else if (status.ok()) {
      const std::string target = (std::filesystem::path(output) / (StemOf(image) + ".xml")).string();
      // "a/p1.png" and "b/p1.jpg" both lead to OUT/p1.xml. The first in input order gets the name
      // and the second fails, whichever worker finished first.
      if (!written.insert(target).second) {
        status = Status::Error("another image of the same stem was drafted into " + target);
      } else {
        FormatOptions options;
        options.replace = replace;
        status = format->write(result.draft, target, options);
      }
    }
    if (!status.ok()) {
      if (terminal) std::fputs("\r\033[K", err);
      std::fprintf(err, "veld draft: %s: %s\n", image.c_str(), status.reason().c_str());
      ++failed;
      return;
    }
    // Reached only by pages that were added or written, so failed ones do not count towards the
    // regions or the empty pages.
    regions += static_cast<long long>(result.draft.regions.size());
    if (result.draft.regions.empty()) ++empty;
  };
  RunInInputOrder<PageResult>(images.size(), jobs, work, take);
  if (terminal) std::fputs("\r\033[K", err);
  const int drafted = static_cast<int>(images.size()) - failed;
  // With no page drafted nothing is written, and a file already at the output path stays as it
  // was.
  if (to == "coco" && drafted > 0) {
    const Status status = WriteBytesReplacing(output, coco.Text(), replace);
    if (!status.ok()) {
      std::fprintf(err, "veld draft: %s: %s\n", output.c_str(), status.reason().c_str());
      std::fprintf(out, "Drafted no page into coco: the output could not be written.\n");
      return 1;
    }
  }
  // With 5 images, 1 failed and 2 of the others empty, it reads "Drafted 4 of 5 pages into veld:
  // 37 regions, 2 pages without any; 1 failed." The temporary string behind c_str() lives until
  // the call ends, so it must stay inside this expression.
  std::fprintf(out, "Drafted %d of %zu pages into %s: %lld regions%s; %d failed.\n", drafted,
               images.size(), to.c_str(), regions,
               empty > 0 ? (", " + std::to_string(empty) + " pages without any").c_str() : "",
               failed);
  return failed > 0 ? 1 : 0;
}

}  // namespace veld
