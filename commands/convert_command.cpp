#include "commands/convert_command.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <system_error>

#include "commands/batch_options.h"
#include "commands/coco_stream.h"
#include "commands/ordered_workers.h"
#include "formats/annotation_writer.h"
#include "formats/coco_reader.h"
#include "formats/coco_writer.h"
#include "formats/coco_categories.h"
#include "formats/format_table.h"
#include "formats/yolo_writer.h"
#include "model/file_bytes.h"
#include "model/file_identity.h"
#include "model/file_name.h"
#include "model/product_info.h"
#include "model/quoted_text.h"
#include "model/region_ids.h"

namespace veld {

namespace {

constexpr const char kUsage[] =
    "usage: veld convert --to veld|page|voc|coco|yolo [--types doclaynet] [--classes FILE]\n"
    "                    --output OUT [--jobs N] [--shard K/N] [--from-list FILE|-] FILE...\n"
    "  veld, page, voc: OUT is a folder; each FILE gives OUT/<its file name>, or\n"
    "                   OUT/<its stem>.xml for a FILE not named .xml (hOCR)\n"
    "  coco:            OUT is one JSON file for all FILEs\n"
    "  yolo:            OUT is a folder; each image gives OUT/<its stem>.txt,\n"
    "                   and OUT/classes.txt lists the classes\n";

constexpr const char kOptions[] =
    "\n"
    "Turns annotation files of any format the tool reads (its own dialect, the\n"
    "polygon dialect, page-content files, ALTO, hOCR), and COCO JSON files\n"
    "(each of their images a page), into the tool's own dialect, page-content\n"
    "files or one COCO JSON file, without a window; COCO files converted to\n"
    "coco are merged into one. A file that cannot be converted is reported and\n"
    "the others go on.\n"
    "\n"
    "Options:\n"
    "  --to FORMAT    veld, page, voc, coco or yolo\n"
    "  --output OUT   the folder (veld, page, voc, yolo) or the file (coco) to write\n"
    "  --types doclaynet\n"
    "                 coco, yolo: DocLayNet's 11 classes as the categories\n"
    "  --classes FILE coco, yolo: the classes of FILE, one a line, in its order\n"
    "%s"
    "  -h, --help     print this help and end\n"
    "\n"
    "Exit status: 0 when every file was converted, 1 when any failed, 2 for a\n"
    "command line that is wrong.\n";

int Usage(std::FILE* err, const std::string& why) {
  std::fprintf(err, "veld convert: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// The regions a file is saved with: those with points, numbered from "0".
ImageAnnotation Saved(ImageAnnotation annotation) {
  std::vector<Region>& regions = annotation.regions;
  regions.erase(std::remove_if(regions.begin(), regions.end(),
                               [](const Region& r) { return r.regionPoints.empty(); }),
                regions.end());
  NumberRegionsFrom(regions);
  return annotation;
}

// The outcomes that may wait per worker to be taken in input order. The
// files of one corpus differ in cost by 30 times and more (a page of a few
// regions beside one of thousands of words); with few waiting, each large
// file at the head of the list holds every other worker. An outcome waiting
// is the COCO text of one page, or a short record.
constexpr std::size_t kWaitingPerWorker = 16;

// Has the allocator keep the memory a file's work frees for the next file,
// rather than give it back to the system and fault it in afresh (a file's
// bytes and its parsed tree are blocks of hundreds of kB, which glibc would
// map and unmap each time, and every worker would wait on the others for
// the process's memory map). What is kept is at most the largest blocks in
// use at once, not more with more files.
void KeepFreedMemoryForTheBatch() {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

// The files a run reads, by identity: an output is compared with them as a
// file, not as a spelling, so that no spelling of an input ("./x", a hard
// link, a symbolic link to it) lets an output replace it.
class InputFiles {
 public:
  explicit InputFiles(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
      FileIdentity identity;
      if (IdentifyFile(file, &identity)) identities_.emplace(identity, file);
    }
  }

  // Refused, naming the input, when `output` is one of the files read.
  Status CheckOutput(const std::string& output) const {
    FileIdentity identity;
    if (!IdentifyFile(output, &identity)) return Status::Ok();
    const auto input = identities_.find(identity);
    if (input == identities_.end()) return Status::Ok();
    return Status::Refused("the output " + output + " is the input " + input->second);
  }

 private:
  std::map<FileIdentity, std::string> identities_;  // the first spelling of each
};

// How a run puts its outputs in place. A link where an output goes is
// replaced by the output, never written through: a run writes into the
// folder it was given, and nothing outside it. The run clears each folder of
// stale temporary files once, before its first write into it, instead of at
// every write, which would read the folder once per file.
ReplaceOptions RunReplaceOptions() {
  ReplaceOptions options;
  options.followLink = false;
  options.removeStaleTemporaries = false;
  return options;
}

std::string FolderOfFile(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

// " 3 regions <what>.", or nothing for none; "regions" also for one, as
// the summary has always said it.
std::string RegionCount(int count, const char* what) {
  if (count == 0) return "";
  return " " + std::to_string(count) + " regions " + what + ".";
}


// What became of one page of an input: a page-content or own-dialect file
// is one page, a COCO file one per image.
struct ConvertedPage {
  std::string image;          // for a page of a COCO input, its image name
  Status status;              // why it was not converted
  CocoImagePart coco;         // to coco: its image and annotations
  CocoRegionCounts counts;    // to coco: what became of its regions
  std::string target;         // to a folder: the file it goes to
  // To a folder: when the run writes it in input order (to yolo always:
  // its classes are numbered in input order).
  ImageAnnotation annotation;
  bool written = false;       // to a folder: written by the worker already
  std::string unplaced;       // what the write could not place, for its line
};

// What became of one input file.
struct ConvertedFile {
  Status status;  // why the file itself was not read
  std::vector<ConvertedPage> pages;
};

// What a run needs to convert its inputs, shared by its workers (read only).
struct ConvertRun {
  std::string to;
  const Format* format = nullptr;  // to a folder: the format's row
  std::string output;
  // coco, yolo: the fixed categories (--types, --classes), or null for one
  // per kind.
  const CategorySet* fixed = nullptr;
  const InputFiles* inputs = nullptr;
  ReplaceOptions replace;
  // The file names that two or more inputs share: their outputs are written
  // in input order (the first read wins the name), never by the workers, so
  // that which one wins does not depend on which finishes first.
  std::set<std::string> sharedNames;
  // The file names of all inputs: a page of a COCO input is not written
  // under one of them, which the input of that name has (so that the workers
  // of those inputs can write them without waiting for the others).
  std::set<std::string> inputNames;
};

// Writes `annotation` to `target` in the run's format; *unplaced tells
// what a page-content file's structure could not place.
Status WriteTarget(const ConvertRun& run, const ImageAnnotation& annotation,
                   const std::string& target, std::string* unplaced) {
  FormatOptions options;
  options.upgrade = true;
  options.replace = run.replace;
  options.unplaced = unplaced;
  return run.format->write(annotation, target, options);
}

void AddCounts(const CocoRegionCounts& added, CocoRegionCounts* total) {
  total->leftOut += added.leftOut;
  total->clipped += added.clipped;
  total->outside += added.outside;
  for (const auto& [kind, count] : added.kindsLeftOut) total->kindsLeftOut[kind] += count;
}

// The label file of a page to yolo, by its image's stem; refused when it
// would be an input or the class list.
Status YoloTargetOf(const ConvertRun& run, const ImageAnnotation& annotation,
                    std::string* target) {
  const std::string name = YoloLabelFileName(annotation);
  if (name.empty()) return Status::Malformed("the image name gives no label file name");
  if (name == "classes.txt") {
    return Status::Refused("its labels would be written over the class list, classes.txt");
  }
  *target = (std::filesystem::path(run.output) / name).string();
  return run.inputs->CheckOutput(*target);
}

// The name of an input's output in the folder: its own for an XML file,
// "<its stem>.xml" for any other (a "page.hocr" gives "page.xml").
std::string OutputNameOf(const std::string& file) {
  const std::string name = FileNameOfPath(file);
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".xml" ? name : AnnotationFileNameFor(name);
}

// Converts one page read from `file` (its regions saved as a file saves
// them); for a folder output writes it, when the page's name is its own.
ConvertedPage ConvertPage(const ConvertRun& run, const std::string& file, ImageAnnotation read,
                          bool ofCoco) {
  ConvertedPage page;
  if (ofCoco) page.image = read.imageName;
  ImageAnnotation annotation = Saved(std::move(read));
  if (run.to == "coco") {
    page.status = MakeCocoImagePart(annotation, run.fixed, &page.coco, &page.counts);
    return page;
  }
  if (run.to == "yolo") {
    // Written in input order: the label file's name is the image's, known
    // only once read, and an open class list numbers the kinds as taken.
    page.status = YoloTargetOf(run, annotation, &page.target);
    if (page.status.ok()) page.annotation = std::move(annotation);
    return page;
  }
  const std::string name =
      ofCoco ? AnnotationFileNameFor(FileNameOfPath(annotation.imageName)) : OutputNameOf(file);
  page.target = (std::filesystem::path(run.output) / name).string();
  // Checked first, so that a target refused as an input is not taken for
  // one written.
  page.status = run.inputs->CheckOutput(page.target);
  if (page.status.ok() && ofCoco && run.inputNames.count(name) != 0) {
    page.status = Status::Error("an input of the same file name is written to " + page.target);
  }
  if (!page.status.ok()) return page;
  if (ofCoco || run.sharedNames.count(name) != 0) {
    page.annotation = std::move(annotation);
    return page;
  }
  page.status = WriteTarget(run, annotation, page.target, &page.unplaced);
  page.written = page.status.ok();
  return page;
}

// Reads and converts the input `file`, by any worker. Never throws: what
// goes wrong is the file's failure, and the batch goes on.
ConvertedFile ConvertFile(const ConvertRun& run, const std::string& file) {
  ConvertedFile converted;
  try {
    std::string bytes;
    std::string canonical;
    converted.status = ReadFileBytes(file, kMaxAnnotationFileBytes, &bytes, nullptr, &canonical);
    if (!converted.status.ok()) return converted;
    if (IsCocoJson(bytes)) {
      std::vector<ImageAnnotation> pages;
      converted.status = ReadCocoFile(bytes, &pages);
      bytes = std::string();
      for (ImageAnnotation& page : pages) {
        converted.pages.push_back(ConvertPage(run, file, std::move(page), true));
      }
      return converted;
    }
    ReadOutcome read = ReadAnnotationBytes(std::move(bytes), canonical);
    if (read.result != ReadResult::kRead) {
      converted.status = Status::Error(read.result == ReadResult::kRefused
                                           ? read.reason
                                           : "read only in part: " + read.reason);
      return converted;
    }
    converted.pages.push_back(ConvertPage(run, file, std::move(read.annotation), false));
  } catch (const std::bad_alloc&) {
    converted.pages.clear();
    converted.status = Status::NoMemory("memory ran out while it was converted");
  } catch (const std::exception& error) {
    converted.pages.clear();
    converted.status = Status::Error(std::string("it could not be converted: ") + error.what());
  }
  return converted;
}

}  // namespace

std::string AboutLines() {
  return std::string("\nReport bugs to <") + kBugAddress + ">.\nveld " + kProductVersion +
         ", free software under the " + kLicenceName + " licence.\n";
}


int RunConvert(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  return RunConvert(args, out, err, stdin);
}

int RunConvert(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
               std::FILE* in) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::fprintf(out, "%s", kUsage);
      std::fprintf(out, kOptions, kBatchOptionsHelp);
      std::fprintf(out, "%s", AboutLines().c_str());
      return 0;
    }
  }
  ConvertRun run;
  BatchOptions batch;
  std::vector<std::string> named;
  std::string types;
  std::string classes;
  for (std::size_t i = 0; i < args.size(); ++i) {
    bool taken = false;
    const Status option = TakeBatchOption(args, &i, &batch, &taken);
    if (!option.ok()) return Usage(err, option.reason());
    if (taken) continue;
    const bool valued =
        args[i] == "--to" || args[i] == "--output" || args[i] == "--types" || args[i] == "--classes";
    if (valued && i + 1 < args.size()) {
      (args[i] == "--to"       ? run.to
       : args[i] == "--output" ? run.output
       : args[i] == "--types"  ? types
                               : classes) = args[i + 1];
      ++i;
    } else if (args[i].rfind("--", 0) == 0) {
      return Usage(err, "unknown option " + args[i]);
    } else {
      named.push_back(args[i]);
    }
  }
  // COCO is one file for all inputs, YOLO a file per image and one for the
  // set; every other format one file each.
  run.format = FormatById(run.to);
  const bool coco = run.to == "coco";
  const bool yolo = run.to == "yolo";
  const bool categorised = coco || yolo;
  if (!categorised && (run.format == nullptr || run.format->write == nullptr))
    return Usage(err, "--to must be veld, page, voc, coco or yolo");
  if (run.output.empty()) return Usage(err, "--output is missing");
  if (!types.empty() && types != "doclaynet") return Usage(err, "--types must be doclaynet");
  if ((!types.empty() || !classes.empty()) && !categorised)
    return Usage(err, "--types and --classes are for coco and yolo");
  if (!types.empty() && !classes.empty()) return Usage(err, "--types and --classes exclude each other");
  std::vector<std::string> files;
  const Status listed = BatchInputs(named, batch, in, &files);
  if (!listed.ok()) {
    std::fprintf(err, "veld convert: %s\n", listed.reason().c_str());
    return 1;
  }
  if (files.empty() && !batch.sharded) return Usage(err, "no files to convert");
  std::optional<CategorySet> fixed;
  if (types == "doclaynet") fixed = CategorySet::DocLayNet();
  if (!classes.empty()) {
    std::string text;
    CategorySet read;
    Status status = ReadFileBytes(classes, kMaxAnnotationFileBytes, &text);
    if (status.ok()) status = CategorySet::FromClassList(text, &read);
    if (!status.ok()) {
      std::fprintf(err, "veld convert: %s: %s\n", classes.c_str(), status.reason().c_str());
      std::fprintf(out, "Converted no file to %s: the class list cannot be used.\n", run.to.c_str());
      return 1;
    }
    fixed = std::move(read);
  }
  if (fixed) run.fixed = &*fixed;
  // The categories the outputs number their regions by, on the taking
  // thread: the fixed ones, or the open set that numbers each kind beyond
  // its own in the order the inputs bring it.
  CategorySet categories = fixed ? *fixed : CategorySet::OfKinds({});
  const InputFiles inputs(files);
  run.inputs = &inputs;
  run.replace = RunReplaceOptions();
  {
    std::set<std::string> seen;
    for (const std::string& file : files) {
      const std::string name = OutputNameOf(file);
      if (!seen.insert(name).second) run.sharedNames.insert(name);
    }
    run.inputNames = std::move(seen);
  }
  if (coco) {
    const Status status = inputs.CheckOutput(run.output);
    if (!status.ok()) {
      std::fprintf(err, "veld convert: %s\n", status.reason().c_str());
      std::fprintf(out, "Converted no file to coco: the output would replace an input.\n");
      return 1;
    }
    RemoveStaleTemporaries(FolderOfFile(run.output), {FileNameOfPath(run.output)});
  } else {
    std::error_code error;
    std::filesystem::create_directories(run.output, error);
    if (!std::filesystem::is_directory(run.output)) {
      std::fprintf(err, "veld convert: cannot make the folder %s\n", run.output.c_str());
      return 1;
    }
    RemoveStaleTemporaries(run.output, run.inputNames);
  }
  const bool terminal = isatty(fileno(err)) != 0;
  std::set<std::string> written;
  int failed = 0;
  CocoRegionCounts regions;
  CocoStream* stream = nullptr;
  Status streamStatus;

  // Each input's outcome, taken on this thread in input order, whichever
  // worker finished first: the messages, the names won and the ids of the
  // COCO file are those of a run with one worker.
  const auto take = [&](std::size_t i, ConvertedFile&& converted) {
    const std::string& file = files[i];
    if (terminal) {
      std::fprintf(err, "\r\033[K[%zu/%zu] %s", i + 1, files.size(), file.c_str());
      std::fflush(err);
    }
    bool fileFailed = false;
    const auto fail = [&](const std::string& what, const std::string& reason) {
      if (terminal) std::fputs("\r\033[K", err);
      std::fprintf(err, "veld convert: %s%s: %s\n", file.c_str(), what.c_str(), reason.c_str());
      fileFailed = true;
    };
    if (!converted.status.ok()) fail("", converted.status.reason());
    for (ConvertedPage& page : converted.pages) {
      const std::string what = page.image.empty() ? "" : ": the image " + QuoteForMessage(page.image);
      Status status = page.status;
      if (status.ok() && coco) {
        if (streamStatus.ok()) streamStatus = stream->Append(page.coco);
        AddCounts(page.counts, &regions);
      } else if (status.ok() && yolo) {
        if (!written.insert(page.target).second) {
          status = Status::Error("another image of the same stem was written to " + page.target);
        } else {
          for (const Region& region : page.annotation.regions) categories.Take(region.regionType);
          std::string text;
          CocoRegionCounts counts;
          status = BuildYoloLabels(page.annotation, categories, &text, &counts);
          if (status.ok()) status = WriteBytesReplacing(page.target, text, run.replace);
          if (status.ok()) AddCounts(counts, &regions);
        }
      } else if (status.ok() && !page.written) {
        if (!written.insert(page.target).second) {
          status = Status::Error("another input of the same file name was written to " +
                                 page.target);
        } else {
          status = WriteTarget(run, page.annotation, page.target, &page.unplaced);
        }
      } else if (status.ok()) {
        written.insert(page.target);
      }
      if (!status.ok()) fail(what, status.reason());
      if (status.ok() && !page.unplaced.empty()) {
        if (terminal) std::fputs("\r\033[K", err);
        std::fprintf(err, "veld convert: %s%s: %s\n", file.c_str(), what.c_str(),
                     page.unplaced.c_str());
      }
    }
    if (fileFailed) ++failed;
  };
  const std::function<ConvertedFile(std::size_t)> work = [&](std::size_t i) {
    return ConvertFile(run, files[i]);
  };
  const int jobs = JobsOf(batch);
  KeepFreedMemoryForTheBatch();

  if (coco) {
    // The file is written as the pages come, into the temporary file that
    // then replaces the output; nothing is put in place when no input was
    // converted or the stream failed.
    bool any = false;
    const Status status = WriteFileReplacing(
        run.output,
        [&](std::FILE* file) {
          CocoStream opened(file, categories);
          streamStatus = opened.Open(FolderOfFile(run.output));
          stream = &opened;
          RunInInputOrder<ConvertedFile>(files.size(), jobs, work, take, kWaitingPerWorker);
          stream = nullptr;
          // A part of a sharded batch is written even with no image, so
          // that the parts merge into the whole whatever failed.
          any = batch.sharded || static_cast<int>(files.size()) > failed;
          if (streamStatus.ok() && any) streamStatus = opened.Finish();
          return streamStatus.ok() && any;
        },
        run.replace);
    if (terminal) std::fputs("\r\033[K", err);
    if (!status.ok() && any) {
      const std::string reason = streamStatus.ok() ? status.reason() : streamStatus.reason();
      std::fprintf(err, "veld convert: %s: %s\n", run.output.c_str(), reason.c_str());
      std::fprintf(out, "Converted no file to coco: the output could not be written.\n");
      return 1;
    }
  } else {
    // The workers write at once; each write's own ignoring of the signal
    // would restore it while another still writes.
    const FileSizeSignalIgnored ignored;
    RunInInputOrder<ConvertedFile>(files.size(), jobs, work, take, kWaitingPerWorker);
    if (terminal) std::fputs("\r\033[K", err);
    if (yolo) {
      // The class list last, when every kind of the inputs has its class.
      const std::string list = (std::filesystem::path(run.output) / "classes.txt").string();
      const Status status = WriteBytesReplacing(list, YoloClassList(categories), run.replace);
      if (!status.ok()) {
        std::fprintf(err, "veld convert: %s: %s\n", list.c_str(), status.reason().c_str());
        failed = static_cast<int>(files.size());
      }
    }
  }
  const int converted = static_cast<int>(files.size()) - failed;
  std::fprintf(
      out, "Converted %d of %zu files to %s; %d failed.%s%s%s\n", converted, files.size(),
      run.to.c_str(), failed,
      RegionCount(regions.leftOut,
                  "left out (without points, of a type that is not UTF-8, or of no category)")
          .c_str(),
      RegionCount(regions.clipped, "clipped to their image (partly outside it)").c_str(),
      RegionCount(regions.outside, "left out (wholly outside their image)").c_str());
  if (!regions.kindsLeftOut.empty()) {
    int kinds = 0;
    for (const auto& kind : regions.kindsLeftOut) kinds += kind.second;
    std::fprintf(out, "%d regions left out: %s\n", kinds,
                 DescribeKindsLeftOut(regions.kindsLeftOut).c_str());
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace veld
