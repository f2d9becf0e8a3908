/*
 * Searches for the style whose drafts of corrected pages take the least time to put right. The
 * engine analyses a page once, while the examples are read; the search then redrafts from those
 * stored layouts, so trying another style needs no new analysis. A candidate is scored over all
 * examples together, not page by page. The folder route chains reading and fitting, and stops
 * before the fit when reading fails.
 */
#include "drafting/draft_style_fit.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "drafting/draft_regions.h"
#include "drafting/match_score.h"
#include "formats/format_table.h"
#include "model/file_name.h"
#include "model/image_file.h"
#include "model/page_image_types.h"

namespace veld {

namespace {

// The time to correct the drafts of all examples in `style`, and their F1
// for a tie.
std::pair<double, double> CostOf(const std::vector<DraftExample>& examples,
                                 const DraftStyle& style) {
  double seconds = 0.0, f1 = 0.0;
  for (const DraftExample& example : examples) {
    const PageMatch match = MatchRegions(example.truth, DraftRegions(example.layout, style),
                                         example.layout.width, example.layout.height);
    seconds += match.seconds;
    f1 += match.F1();
  }
  // Pairs compare by seconds first, then by the second part. F1 is negated so that smaller is
  // better in both: {40, -1.8} beats {40, -1.5}.
  return {seconds, -f1};
}

const char* NameOf(PlaceRule rule) {
  switch (rule) {
    case PlaceRule::kTyped: return "typed";
    case PlaceRule::kParagraph: return "as paragraphs";
    default: return "left out";
  }
}

}  // namespace

DraftStyle FitDraftStyle(const std::vector<DraftExample>& examples, FitReport* report) {
  DraftStyle style;
  if (!examples.empty()) {
    // One choice at a time, the others held, twice over: the choices hardly
    // depend on each other, and each pass is a handful of drafts a page.
    auto best = CostOf(examples, style);
    // `member` points to the field to vary. Only a strictly lower cost replaces the style, so on a
    // tie the value already held stays, which at the start is the default.
    const auto tryEach = [&](auto member, const auto& values) {
      for (const auto& value : values) {
        DraftStyle candidate = style;
        candidate.*member = value;
        const auto cost = CostOf(examples, candidate);
        if (cost < best) {
          best = cost;
          style = candidate;
        }
      }
    };
    const PlaceRule rules[] = {PlaceRule::kTyped, PlaceRule::kParagraph, PlaceRule::kLeftOut};
    // A pass tries 21 values: 2 levels, 2 for separators, 3 for each of the four place rules and 5
    // areas. The second pass tries the early choices again beside the later ones.
    for (int pass = 0; pass < 2; ++pass) {
      tryEach(&DraftStyle::level, std::vector<DraftLevel>{DraftLevel::kBlock, DraftLevel::kParagraph});
      tryEach(&DraftStyle::separators, std::vector<bool>{true, false});
      tryEach(&DraftStyle::headers, rules);
      tryEach(&DraftStyle::footers, rules);
      tryEach(&DraftStyle::pageNumbers, rules);
      tryEach(&DraftStyle::marginalia, rules);
      tryEach(&DraftStyle::minimumArea, std::vector<double>{0.0001, 0.0004, 0.001, 0.003, 0.01});
    }
  }
  if (report != nullptr) {
    report->pages = static_cast<int>(examples.size());
    // The area share is written as a percentage with six decimals: 0.0004 reads "0.040000 % of the
    // page".
    report->summary = std::string(style.level == DraftLevel::kBlock ? "block" : "paragraph") +
                      " level, separators " + (style.separators ? "drafted" : "left out") +
                      ", running heads " + NameOf(style.headers) + ", running feet " +
                      NameOf(style.footers) + ", page numbers " + NameOf(style.pageNumbers) +
                      ", notes in the margin " + NameOf(style.marginalia) +
                      ", regions from " + std::to_string(style.minimumArea * 100) +
                      " % of the page";
  }
  return style;
}

Status ReadDraftExamples(LayoutEngine& engine, const std::string& folder,
                         std::vector<DraftExample>* examples) {
  std::error_code error;
  std::vector<std::filesystem::path> images;
  // A folder that cannot be opened sets `error` and gives an empty range, so the loop is skipped
  // and the test after it reports the reason.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (HasPageImageExtension(entry.path().filename().string())) images.push_back(entry.path());
  }
  if (error) return Status::Unreadable("the folder cannot be read: " + error.message());
  // Directory order is unspecified; sorting by path fixes the order of the examples.
  std::sort(images.begin(), images.end());
  for (const std::filesystem::path& image : images) {
    const std::filesystem::path file =
        image.parent_path() / AnnotationFileNameFor(image.filename().string());
    // The cheap tests come first: an image is decoded and analysed only once its annotation file
    // has been read whole.
    if (!std::filesystem::is_regular_file(file, error)) continue;
    const ReadOutcome read = ReadAnnotationXml(file.string());
    if (read.result != ReadResult::kRead) continue;
    cv::Mat pixels;
    if (!ReadImageFile(image.string(), &pixels).ok()) continue;
    DraftExample example;
    if (!engine.Analyse(pixels, &example.layout).ok()) continue;
    example.truth = read.annotation.regions;
    examples->push_back(std::move(example));
  }
  // Examples are appended, so this test tells whether the folder gave one only if the caller
  // passed an empty vector.
  if (examples->empty()) {
    return Status::Missing("no page image there has an annotation file beside it that reads whole");
  }
  return Status::Ok();
}

Status FitDraftStyleToFolder(LayoutEngine& engine, const std::string& folder, DraftStyle* style,
                             FitReport* report) {
  std::vector<DraftExample> examples;
  const Status read = ReadDraftExamples(engine, folder, &examples);
  if (!read.ok()) return read;
  *style = FitDraftStyle(examples, report);
  return Status::Ok();
}

}  // namespace veld
