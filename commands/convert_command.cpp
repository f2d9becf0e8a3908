#include "commands/convert_command.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "formats/annotation_writer.h"
#include "formats/coco_writer.h"
#include "formats/coco_categories.h"
#include "formats/format_table.h"
#include "formats/yolo_writer.h"
#include "model/file_bytes.h"
#include "model/file_identity.h"
#include "model/file_name.h"
#include "model/product_info.h"
#include "model/region_ids.h"

namespace veld {

namespace {

constexpr const char kUsage[] =
    "usage: veld convert --to veld|page|voc|coco|yolo [--types doclaynet] [--classes FILE]\n"
    "                    --output OUT FILE...\n"
    "  veld, page, voc: OUT is a folder; each FILE gives OUT/<its file name>\n"
    "  coco:            OUT is one JSON file for all FILEs\n"
    "  yolo:            OUT is a folder; each image gives OUT/<its stem>.txt,\n"
    "                   and OUT/classes.txt lists the classes\n";

constexpr const char kOptions[] =
    "\n"
    "Turns annotation files of any dialect the tool reads into the tool's own\n"
    "dialect, page-content files or one COCO JSON file, without a window. A\n"
    "file that cannot be converted is reported and the others go on.\n"
    "\n"
    "Options:\n"
    "  --to FORMAT    veld, page, voc, coco or yolo\n"
    "  --output OUT   the folder (veld, page, voc, yolo) or the file (coco) to write\n"
    "  --types doclaynet\n"
    "                 coco, yolo: DocLayNet's 11 classes as the categories\n"
    "  --classes FILE coco, yolo: the classes of FILE, one a line, in its order\n"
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

void AddCounts(const CocoRegionCounts& added, CocoRegionCounts* total) {
  total->leftOut += added.leftOut;
  total->clipped += added.clipped;
  total->outside += added.outside;
  for (const auto& [kind, count] : added.kindsLeftOut) total->kindsLeftOut[kind] += count;
}

// A YOLO run: the images gathered, as their class numbers need every kind
// of the inputs, then written, a label file each and the class list.
class YoloRun {
 public:
  // Takes the image of one input, refusing a label file that would be an
  // input or another image's.
  Status Add(const ImageAnnotation& annotation, const std::string& folder,
             const InputFiles& inputs) {
    const std::string name = YoloLabelFileName(annotation);
    if (name.empty()) {
      return Status::Malformed("the image name gives no label file name");
    }
    if (name == "classes.txt") {
      return Status::Refused("its labels would be written over the class list, classes.txt");
    }
    const std::string target = (std::filesystem::path(folder) / name).string();
    Status status = inputs.CheckOutput(target);
    if (status.ok() && !targets_.insert(target).second) {
      status = Status::Error("another image of the same stem was written to " + target);
    }
    if (!status.ok()) return status;
    for (const Region& region : annotation.regions) kinds_.insert(region.regionType);
    images_.push_back({target, annotation});
    return Status::Ok();
  }
  const std::set<std::string>& kinds() const { return kinds_; }

  // Writes every image's labels under `categories` and classes.txt; the
  // number of images that failed, each with its line on `err`.
  int Write(const CategorySet& categories, const std::string& folder,
            const ReplaceOptions& replace, CocoRegionCounts* regions, std::FILE* err) {
    int failed = 0;
    for (const auto& [target, annotation] : images_) {
      std::string text;
      CocoRegionCounts counts;
      Status status = BuildYoloLabels(annotation, categories, &text, &counts);
      if (status.ok()) status = WriteBytesReplacing(target, text, replace);
      if (!status.ok()) {
        std::fprintf(err, "veld convert: %s: %s\n", target.c_str(), status.reason().c_str());
        ++failed;
        continue;
      }
      AddCounts(counts, regions);
    }
    const std::string list = (std::filesystem::path(folder) / "classes.txt").string();
    const Status status = WriteBytesReplacing(list, YoloClassList(categories), replace);
    if (!status.ok()) {
      std::fprintf(err, "veld convert: %s: %s\n", list.c_str(), status.reason().c_str());
      failed = static_cast<int>(images_.size());
    }
    return failed;
  }

 private:
  std::vector<std::pair<std::string, ImageAnnotation>> images_;
  std::set<std::string> targets_;
  std::set<std::string> kinds_;
};

}  // namespace

std::string AboutLines() {
  return std::string("\nReport bugs to <") + kBugAddress + ">.\nveld " + kProductVersion +
         ", free software under the " + kLicenceName + " licence.\n";
}

int RunConvert(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::fprintf(out, "%s%s%s", kUsage, kOptions, AboutLines().c_str());
      return 0;
    }
  }
  std::string to;
  std::string output;
  std::string types;
  std::string classes;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool valued =
        args[i] == "--to" || args[i] == "--output" || args[i] == "--types" || args[i] == "--classes";
    if (valued && i + 1 < args.size()) {
      (args[i] == "--to"       ? to
       : args[i] == "--output" ? output
       : args[i] == "--types"  ? types
                               : classes) = args[i + 1];
      ++i;
    } else if (args[i].rfind("--", 0) == 0) {
      return Usage(err, "unknown option " + args[i]);
    } else {
      files.push_back(args[i]);
    }
  }
  // COCO is one file for all inputs, YOLO a file per image and one for the
  // set; every other format one file each.
  const Format* format = FormatById(to);
  const bool categorised = to == "coco" || to == "yolo";
  if (!categorised && (format == nullptr || format->write == nullptr))
    return Usage(err, "--to must be veld, page, voc, coco or yolo");
  if (output.empty()) return Usage(err, "--output is missing");
  if (files.empty()) return Usage(err, "no files to convert");
  if (!types.empty() && types != "doclaynet") return Usage(err, "--types must be doclaynet");
  if ((!types.empty() || !classes.empty()) && !categorised)
    return Usage(err, "--types and --classes are for coco and yolo");
  if (!types.empty() && !classes.empty()) return Usage(err, "--types and --classes exclude each other");
  std::optional<CategorySet> fixed;
  if (types == "doclaynet") fixed = CategorySet::DocLayNet();
  if (!classes.empty()) {
    std::string text;
    CategorySet read;
    Status status = ReadFileBytes(classes, kMaxAnnotationFileBytes, &text);
    if (status.ok()) status = CategorySet::FromClassList(text, &read);
    if (!status.ok()) {
      std::fprintf(err, "veld convert: %s: %s\n", classes.c_str(), status.reason().c_str());
      std::fprintf(out, "Converted no file to %s: the class list cannot be used.\n", to.c_str());
      return 1;
    }
    fixed = std::move(read);
  }
  const InputFiles inputs(files);
  if (to == "coco") {
    const Status status = inputs.CheckOutput(output);
    if (!status.ok()) {
      std::fprintf(err, "veld convert: %s\n", status.reason().c_str());
      std::fprintf(out, "Converted no file to coco: the output would replace an input.\n");
      return 1;
    }
  } else {
    std::error_code error;
    std::filesystem::create_directories(output, error);
    if (!std::filesystem::is_directory(output)) {
      std::fprintf(err, "veld convert: cannot make the folder %s\n", output.c_str());
      return 1;
    }
    std::set<std::string> names;
    for (const std::string& file : files) names.insert(FileNameOfPath(file));
    RemoveStaleTemporaries(output, names);
  }
  const ReplaceOptions replace = RunReplaceOptions();
  const bool terminal = isatty(fileno(err)) != 0;
  CocoSet coco;
  if (fixed) coco.UseCategories(*fixed);
  YoloRun yolo;
  std::set<std::string> written;
  int failed = 0;
  CocoRegionCounts regions;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    if (terminal) {
      std::fprintf(err, "\r\033[K[%zu/%zu] %s", i + 1, files.size(), file.c_str());
      std::fflush(err);
    }
    const auto fail = [&](const std::string& reason) {
      if (terminal) std::fputs("\r\033[K", err);
      std::fprintf(err, "veld convert: %s: %s\n", file.c_str(), reason.c_str());
      ++failed;
    };
    const ReadOutcome read = ReadAnnotationXml(file);
    if (read.result != ReadResult::kRead) {
      fail(read.result == ReadResult::kRefused ? read.reason : "read only in part: " + read.reason);
      continue;
    }
    const ImageAnnotation annotation = Saved(read.annotation);
    Status status;
    if (to == "coco") {
      CocoRegionCounts added;
      status = coco.Add(annotation, &added);
      AddCounts(added, &regions);
    } else if (to == "yolo") {
      status = yolo.Add(annotation, output, inputs);
    } else {
      const std::string target = (std::filesystem::path(output) / FileNameOfPath(file)).string();
      // Checked first, so that a target refused as an input is not taken
      // for one written.
      status = inputs.CheckOutput(target);
      if (status.ok() && !written.insert(target).second) {
        status = Status::Error("another input of the same file name was written to " + target);
      }
      if (status.ok()) {
        FormatOptions options;
        options.upgrade = true;
        options.replace = replace;
        std::string unplaced;
        options.unplaced = &unplaced;
        status = format->write(annotation, target, options);
        if (status.ok() && !unplaced.empty()) {
          if (terminal) std::fputs("\r\033[K", err);
          std::fprintf(err, "veld convert: %s: %s\n", file.c_str(), unplaced.c_str());
        }
      }
    }
    if (!status.ok()) fail(status.reason());
  }
  if (terminal) std::fputs("\r\033[K", err);
  if (to == "yolo") {
    failed += yolo.Write(fixed ? *fixed : CategorySet::OfKinds(yolo.kinds()), output, replace,
                         &regions, err);
  }
  const int converted = static_cast<int>(files.size()) - failed;
  if (to == "coco" && converted > 0) {
    RemoveStaleTemporaries(FolderOfFile(output), {FileNameOfPath(output)});
    const Status status = WriteBytesReplacing(output, coco.Text(), replace);
    if (!status.ok()) {
      std::fprintf(err, "veld convert: %s: %s\n", output.c_str(), status.reason().c_str());
      std::fprintf(out, "Converted no file to coco: the output could not be written.\n");
      return 1;
    }
  }
  std::fprintf(
      out, "Converted %d of %zu files to %s; %d failed.%s%s%s\n", converted, files.size(),
      to.c_str(), failed,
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
