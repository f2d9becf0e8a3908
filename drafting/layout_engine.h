// One instance of tesseract's layout analysis. An instance is used by one
// thread at a time; a batch makes one per worker.
#ifndef VELD_DRAFTING_LAYOUT_ENGINE_H_
#define VELD_DRAFTING_LAYOUT_ENGINE_H_

#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "drafting/engine_layout.h"
#include "model/status.h"

namespace veld {

// The folder tesseract's language files are read from: $TESSDATA_PREFIX when
// it is set, the folder Debian installs them in otherwise.
std::string TraineddataFolder();

// The language drafted with when none is asked for: "eng" when its file is
// installed, else the first other language installed ("osd" aside); "" when
// there is none.
std::string DefaultDraftLanguage();

// Missing, naming each language of `languages` ("eng" or "eng+deu") whose
// traineddata file is not in TraineddataFolder() and the package that holds
// it; Ok when all are there.
Status CheckTraineddata(const std::string& languages);

class LayoutEngine {
 public:
  // Starts tesseract for `languages`; Missing when a traineddata file is not
  // installed (CheckTraineddata), Failed when tesseract does not start.
  // Tesseract's own messages are kept off standard error.
  static Status Open(const std::string& languages, std::unique_ptr<LayoutEngine>* engine);
  ~LayoutEngine();
  LayoutEngine(const LayoutEngine&) = delete;
  LayoutEngine& operator=(const LayoutEngine&) = delete;

  // Analyses the layout of `image` (8-bit BGR or grey, not empty): layout
  // analysis only, no recognition. An image with no text gives an empty
  // layout of the image's size; fails (kRefused) only for an image whose
  // sides tesseract cannot take.
  Status Analyse(const cv::Mat& image, EngineLayout* layout);

 private:
  struct Tesseract;
  explicit LayoutEngine(std::unique_ptr<Tesseract> tesseract);
  std::unique_ptr<Tesseract> tesseract_;
};

}  // namespace veld

#endif  // VELD_DRAFTING_LAYOUT_ENGINE_H_
