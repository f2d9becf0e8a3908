/*
 * Turns the command line of veld compare into one run: it checks the arguments, has ReadComparison
 * read and pair both sides, maps the types if asked to, and scores the pages once with ScorePages.
 * The JSON text and the printed table are both made from that one Agreement and the same page
 * lists, so the lists must not change after scoring. Figures go to `out` and complaints to `err`,
 * and the exit status tells a wrong command line (2) from a comparison that failed or missed files
 * (1).
 */
#include "commands/compare_command.h"

#include <charconv>
#include <map>

#include "commands/compare_inputs.h"
#include "commands/compare_report.h"
#include "commands/convert_command.h"
#include "formats/annotation_writer.h"
#include "formats/coco_categories.h"
#include "model/doclaynet_types.h"
#include "model/file_identity.h"
#include "scoring/agreement.h"

namespace veld {

namespace {

// Printed alone after a command line error, and followed by kOptions and AboutLines for --help.
constexpr const char kUsage[] =
    "usage: veld compare REFERENCE OTHER [--json OUT] [--iou T] [--ignore-type]\n"
    "                    [--types doclaynet]\n"
    "  REFERENCE, OTHER: a folder of annotation files, one annotation file, or\n"
    "  a text file that lists annotation files, one a line\n";

constexpr const char kOptions[] =
    "\n"
    "Compares the regions of two sets of annotation files of the same pages,\n"
    "paired by the image name each file gives, in any format the tool reads.\n"
    "The regions of a page are matched one to one within each type by the\n"
    "overlap of their boxes (intersection over union, IoU), highest first.\n"
    "Prints, by type and overall, the matches (tp), the other's regions left\n"
    "unmatched (fp), the reference's left unmatched (fn) and F1 at IoU 0.5,\n"
    "the mean F1 at IoU 0.50, 0.55, ..., 0.95, and the pages of the lowest F1.\n"
    "\n"
    "Options:\n"
    "  --json OUT     also write the figures overall, per type, per page and\n"
    "                 the disagreements (missed, extra, retyped) to OUT, which\n"
    "                 is never one of the files read\n"
    "  --iou T        the IoU at which regions match for the disagreements\n"
    "                 (0 < T <= 1; 0.5 when not given)\n"
    "  --ignore-type  match regions of any types; a pair of two types is a\n"
    "                 match and is listed as retyped\n"
    "  --types doclaynet\n"
    "                 compare in DocLayNet's 11 classes: both sides' types\n"
    "                 mapped onto them first, kinds without a class (separators,\n"
    "                 noise, ...) left out and counted\n"
    "  -h, --help     print this help and end\n"
    "\n"
    "Exit status: 0 when it compared, 1 when a file could not be read (it\n"
    "counts as absent) or nothing could be compared, 2 for a command line that\n"
    "is wrong.\n";

// The pages shown in the table of the lowest F1.
constexpr int kLowestPagesShown = 10;

// Returns the exit status, so that a caller can end with `return Usage(...)`.
int Usage(std::FILE* err, const std::string& why) {
  std::fprintf(err, "veld compare: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// A threshold as the command line gives it: a plain decimal in (0, 1],
// whatever the locale.
bool ParseThreshold(const std::string& text, double* value) {
  const char* end = text.data() + text.size();
  // from_chars skips no leading space, and `stop == end` refuses text after the number, so "0.5x"
  // fails. The range test also refuses nan and inf, which from_chars can parse. `*value` may
  // already be overwritten when this returns false, as with "1.5", so the caller must not go on
  // with it.
  const auto [stop, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && stop == end && *value > 0 && *value <= 1;
}

// Refused, naming the input, when `output` is one of the files read: the
// figures must never replace an annotation file. An input is known by its
// identity as it was opened, one that could not be opened by its path now.
Status CheckOutput(const std::string& output, const ComparedInputs& inputs) {
  FileIdentity target;
  // An output for which IdentifyFile gives no identity is let through without a look at the
  // inputs.
  if (!IdentifyFile(output, &target)) return Status::Ok();
  for (std::size_t i = 0; i < inputs.files.size(); ++i) {
    FileIdentity identity;
    // The comma expression copies the stored identity and yields true. `files` and `identities`
    // run in step, so index i is the same file in both.
    const bool known = inputs.identities[i] ? (identity = *inputs.identities[i], true)
                                            : IdentifyFile(inputs.files[i], &identity);
    if (known && identity == target) {
      return Status::Refused("the output " + output + " is the input " + inputs.files[i]);
    }
  }
  return Status::Ok();
}

// `regions` with each type turned into its DocLayNet class's name (by the
// one mapping table, DocLayNetClassOf); those of a kind without a class
// are left out and counted by kind in `*outside`.
void InDocLayNetClasses(std::vector<ScoredRegion>* regions, std::map<std::string, int>* outside) {
  // The regions kept are moved into a new list in their old order. `*outside` is only added to, so
  // the calls for both sides of every page sum into one tally.
  std::vector<ScoredRegion> kept;
  kept.reserve(regions->size());
  for (ScoredRegion& region : *regions) {
    const DocLayNetClass* mapped = DocLayNetClassOf(region.type);
    if (mapped == nullptr) {
      ++(*outside)[region.type];
      continue;
    }
    region.type = mapped->name;
    kept.push_back(std::move(region));
  }
  *regions = std::move(kept);
}

}  // namespace

int RunCompare(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  // Help is looked for before anything is parsed, so it wins over errors elsewhere on the line:
  // `--bogus --help` prints the help and returns 0. After "--" the same words are names of sides.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      std::fprintf(out, "%s%s%s", kUsage, kOptions, AboutLines().c_str());
      return 0;
    }
  }
  std::string json;
  ScoreOptions options;
  bool doclaynet = false;
  std::vector<std::string> sides;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as sides, as does everything after "--", which lets a
    // path begin with a dash.
    if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
      sides.push_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--json" || arg == "--iou") {
      if (i + 1 >= args.size()) return Usage(err, arg + " needs a value");
      // Taking the value moves `i` past it, so a value that begins with a dash is not parsed as an
      // option by this loop. When an option is repeated, the last value stands.
      const std::string& value = args[++i];
      if (arg == "--json") {
        json = value;
      } else if (!ParseThreshold(value, &options.iou)) {
        return Usage(err, "--iou must be a number above 0 and at most 1, not \"" + value + "\"");
      }
    } else if (arg == "--ignore-type") {
      options.ignoreType = true;
    } else if (arg == "--types") {
      if (i + 1 >= args.size()) return Usage(err, "--types needs a value");
      // `i` moves on in the condition, so args[i] in the message is the value refused.
      if (args[++i] != "doclaynet") {
        return Usage(err, "--types takes doclaynet, not \"" + args[i] + "\"");
      }
      doclaynet = true;
    } else {
      return Usage(err, "unknown option " + arg);
    }
  }
  if (sides.size() != 2) return Usage(err, "give a REFERENCE and an OTHER");

  ComparedInputs inputs = ReadComparison(sides[0], sides[1]);
  // Printed before the status is looked at, so that the files that failed are named even when the
  // comparison cannot go on.
  for (const std::string& problem : inputs.problems) {
    std::fprintf(err, "veld compare: %s\n", problem.c_str());
  }
  if (!inputs.status.ok()) {
    std::fprintf(err, "veld compare: %s\n", inputs.status.reason().c_str());
    return 1;
  }
  // Both sides in DocLayNet's classes first: kinds that have none are left
  // out, and said in one line.
  std::map<std::string, int> outsideTheClasses;
  // Must come before ScorePages: matching goes by type, and a Disagreement holds indices into
  // these lists, which dropping regions later would shift.
  if (doclaynet) {
    for (ComparedPage& page : inputs.pages) {
      InDocLayNetClasses(&page.reference, &outsideTheClasses);
      InDocLayNetClasses(&page.other, &outsideTheClasses);
    }
  }
  const Agreement agreement = ScorePages(inputs.pages, options);
  if (!json.empty()) {
    // This needs the identities taken as the inputs were opened, so it can only follow the
    // reading. A failure here or in the write returns before the table is printed, and then `out`
    // gets no figures.
    const Status refused = CheckOutput(json, inputs);
    if (!refused.ok()) {
      std::fprintf(err, "veld compare: %s; nothing written\n", refused.reason().c_str());
      return 1;
    }
    const Status written = WriteBytesReplacing(json, AgreementJson(inputs.pages, agreement));
    if (!written.ok()) {
      std::fprintf(err, "veld compare: %s: %s\n", json.c_str(), written.reason().c_str());
      return 1;
    }
  }
  int missed = 0, extra = 0, retyped = 0;
  for (const PageScore& score : agreement.pages) {
    for (const Disagreement& d : score.disagreements) {
      // The conditional yields one of the three counters itself, not a copy, so the increment
      // changes that counter. Any kind other than the first two counts as retyped.
      ++(d.kind == Disagreement::Kind::kMissed  ? missed
         : d.kind == Disagreement::Kind::kExtra ? extra
                                                : retyped);
    }
  }
  std::fputs(AgreementTable(inputs.pages, agreement, kLowestPagesShown).c_str(), out);
  std::fprintf(out,
               "\n%zu pages compared (%d with a reference file only, %d with the other's only);"
               " at IoU %g: %d missed, %d extra, %d retyped.\n",
               inputs.pages.size(), inputs.referenceOnly, inputs.otherOnly, options.iou, missed,
               extra, retyped);
  if (inputs.leftOut > 0) {
    std::fprintf(out, "%d regions left out (fewer than two distinct points).\n", inputs.leftOut);
  }
  if (!outsideTheClasses.empty()) {
    // The total is summed over the kinds: 3 regions of one kind and 2 of another print as 5, with
    // the kinds described after it.
    int count = 0;
    for (const auto& kind : outsideTheClasses) count += kind.second;
    std::fprintf(out, "%d regions left out: %s\n", count,
                 DescribeKindsLeftOut(outsideTheClasses).c_str());
  }
  // The table has been printed in full by now; status 1 tells a calling script that some files are
  // missing from the figures.
  if (!inputs.problems.empty()) {
    std::fprintf(err, "veld compare: %zu files could not be read; they count as absent.\n",
                 inputs.problems.size());
    return 1;
  }
  return 0;
}

}  // namespace veld
