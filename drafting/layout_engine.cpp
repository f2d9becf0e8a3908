/*
 * Runs tesseract's page layout analysis and copies its result into plain boxes, so that nothing of
 * the engine outlives a call to Analyse. Opening checks that the language files exist, then starts
 * one tesseract instance that the LayoutEngine owns and reuses for each page. Analyse hands it the
 * page as grey pixels with a guessed resolution, walks the result line by line to build blocks and
 * paragraphs, and clears the page's data afterwards. The folder and language helpers at the top
 * serve both the default choice and the check.
 */
#include "drafting/layout_engine.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/pageiterator.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <opencv2/imgproc.hpp>

namespace veld {

namespace {

std::vector<std::string> LanguagesOf(const std::string& languages) {
  std::vector<std::string> list;
  std::size_t start = 0;
  while (start <= languages.size()) {
    // Without a further '+' the end of the string closes the name, and start then passes the size
    // and ends the loop. "eng+deu" is cut at 3 and 7; empty names, as in "eng++deu", are dropped.
    const std::size_t plus = std::min(languages.find('+', start), languages.size());
    if (plus > start) list.push_back(languages.substr(start, plus - start));
    start = plus + 1;
  }
  return list;
}

std::string TraineddataFile(const std::string& language) {
  return (std::filesystem::path(TraineddataFolder()) / (language + ".traineddata")).string();
}

// Tesseract reads distances in points of the page, which it takes from the
// resolution; a page image rarely says it. A page is taken for one of about
// A4's or Letter's height (11.7 inches), so a 300 dpi scan reads as such and a
// screen page of 800 rows as about 70 dpi, which is what tesseract itself
// falls back on.
int GuessedResolution(const cv::Mat& image) {
  const int longest = std::max(image.cols, image.rows);
  // 3510 rows give 300 dpi. 800 rows give 68, raised to 70; the upper bound takes hold from about
  // 14040 pixels.
  return std::clamp(static_cast<int>(std::lround(longest / 11.7)), 70, 1200);
}

cv::Rect BoxAt(const tesseract::PageIterator& it, tesseract::PageIteratorLevel level) {
  int left = 0, top = 0, right = 0, bottom = 0;
  // An empty box stands for no position; DraftRegions passes over a block that has one.
  if (!it.BoundingBox(level, &left, &top, &right, &bottom)) return cv::Rect();
  return cv::Rect(left, top, right - left, bottom - top);
}

}  // namespace

std::string TraineddataFolder() {
  const char* prefix = std::getenv("TESSDATA_PREFIX");
  // A variable set to nothing counts as unset.
  if (prefix != nullptr && *prefix != '\0') return prefix;
  return "/usr/share/tesseract-ocr/5/tessdata";
}

std::string DefaultDraftLanguage() {
  std::error_code error;
  if (std::filesystem::is_regular_file(TraineddataFile("eng"), error)) return "eng";
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(TraineddataFolder(), error)) {
    const std::filesystem::path& path = entry.path();
    // The osd file holds orientation and script detection, not a language to draft with.
    if (path.extension() == ".traineddata" && path.stem() != "osd") found.push_back(path.stem());
  }
  // Directory order is unspecified, so the first name in the alphabet is taken. With none found
  // the result is empty, which CheckTraineddata reports as no language installed.
  std::sort(found.begin(), found.end());
  return found.empty() ? "" : found.front();
}

Status CheckTraineddata(const std::string& languages) {
  const std::vector<std::string> list = LanguagesOf(languages);
  if (list.empty()) {
    return Status::Missing("no language is installed for drafting: no .traineddata file in " +
                           TraineddataFolder() + " (install tesseract-ocr-eng)");
  }
  std::string missing;
  // All the missing files are gathered before returning, so one message names everything to
  // install.
  for (const std::string& language : list) {
    std::error_code error;
    if (std::filesystem::is_regular_file(TraineddataFile(language), error)) continue;
    missing += (missing.empty() ? "" : ", ") + TraineddataFile(language) + " (install tesseract-ocr-" +
               language + ")";
  }
  if (missing.empty()) return Status::Ok();
  return Status::Missing("the traineddata for --lang " + languages + " is missing: no " + missing);
}

// Completed ahead of the constructor and destructor below, because unique_ptr needs the whole type
// to delete it.
struct LayoutEngine::Tesseract {
  tesseract::TessBaseAPI api;
};

LayoutEngine::LayoutEngine(std::unique_ptr<Tesseract> tesseract)
    : tesseract_(std::move(tesseract)) {}

LayoutEngine::~LayoutEngine() {
  if (tesseract_) tesseract_->api.End();
}

Status LayoutEngine::Open(const std::string& languages, std::unique_ptr<LayoutEngine>* engine) {
  // Checked before Init, whose failure would say only that tesseract did not start, not which file
  // is absent.
  const Status installed = CheckTraineddata(languages);
  if (!installed.ok()) return installed;
  // Leptonica's message level is global to the process, so it is set once, however many engines
  // are opened and from whichever threads.
  static std::once_flag quiet;
  std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });
  auto tesseract = std::make_unique<Tesseract>();
  // Tesseract writes its warnings ("Invalid resolution", "Empty page") to
  // standard error unless its debug file is set.
  tesseract->api.SetVariable("debug_file", "/dev/null");
  const std::string folder = TraineddataFolder();
  if (tesseract->api.Init(folder.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
    return Status::Error("tesseract did not start with --lang " + languages + " from " + folder);
  }
  tesseract->api.SetPageSegMode(tesseract::PSM_AUTO);
  engine->reset(new LayoutEngine(std::move(tesseract)));
  return Status::Ok();
}

Status LayoutEngine::Analyse(const cv::Mat& image, EngineLayout* layout) {
  *layout = EngineLayout();
  // The size is set before the checks, so a refused image still leaves a layout with its size and
  // no blocks.
  layout->width = image.cols;
  layout->height = image.rows;
  if (image.empty()) return Status::Refused("the image is empty");
  // Leptonica keeps a side within 2^15 pixels, fewer than the tool opens.
  if (image.cols >= 32768 || image.rows >= 32768) {
    return Status::Refused("the image is " + std::to_string(image.cols) + " x " +
                           std::to_string(image.rows) +
                           " pixels; tesseract takes sides of at most 32767");
  }
  cv::Mat grey;
  if (image.channels() == 1) {
    grey = image;
  } else {
    cv::cvtColor(image, grey, image.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  }
  tesseract::TessBaseAPI& api = tesseract_->api;
  // One byte per pixel, with the row stride passed on, since the rows of a cv::Mat may be padded
  // or be part of a larger image.
  api.SetImage(grey.data, grey.cols, grey.rows, 1, static_cast<int>(grey.step));
  // Tesseract wants the resolution after the image it applies to, so this follows SetImage.
  api.SetSourceResolution(GuessedResolution(grey));
  std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
  // The layout keeps the page's size and no blocks here, from which DraftRegions makes no regions.
  if (!it) {
    api.Clear();
    return Status::Ok();  // a page without anything on it
  }
  it->Begin();
  // Each step is one text line; a block or paragraph is opened when the line is the first in it. A
  // `continue` in this loop still runs the Next in its condition, so skipping never stalls the
  // walk.
  do {
    if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
      EngineBlock block;
      block.engineType = static_cast<int>(it->BlockType());
      block.box = BoxAt(*it, tesseract::RIL_BLOCK);
      layout->blocks.push_back(block);
    }
    if (layout->blocks.empty()) continue;
    EngineBlock& block = layout->blocks.back();
    // Pictures and rules keep their box and get no paragraphs.
    if (!tesseract::PTIsTextType(static_cast<tesseract::PolyBlockType>(block.engineType))) continue;
    // The test for an empty list makes sure there is a paragraph to put the line in, even if the
    // iterator reports no paragraph start.
    if (it->IsAtBeginningOf(tesseract::RIL_PARA) || block.paragraphs.empty()) {
      block.paragraphs.push_back({BoxAt(*it, tesseract::RIL_PARA), {}});
    }
    block.paragraphs.back().lines.push_back(BoxAt(*it, tesseract::RIL_TEXTLINE));
  } while (it->Next(tesseract::RIL_TEXTLINE));
  // The iterator points into results the api holds, so it goes before Clear frees them.
  it.reset();
  api.Clear();
  return Status::Ok();
}

}  // namespace veld
