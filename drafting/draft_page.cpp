/*
 * Turns page pixels into draft regions: a size check, then the engine's analysis, then
 * DraftRegions on the layout it gives. The file variant reads the image first, runs the same steps
 * and adds the image's name and size.
 */
#include "drafting/draft_page.h"

#include "drafting/draft_regions.h"
#include "model/file_name.h"
#include "model/image_file.h"

namespace veld {

Status DraftImage(LayoutEngine& engine, const cv::Mat& image, const DraftStyle& style,
                  std::vector<Region>* regions) {
  // One short side is enough to refuse: 2000 x 15 stops here, 16 x 16 goes on to the engine.
  if (image.cols < kMinDraftSide || image.rows < kMinDraftSide) {
    return Status::Refused("the image is " + std::to_string(image.cols) + " x " +
                           std::to_string(image.rows) + " pixels, too small for a page (at least " +
                           std::to_string(kMinDraftSide) + " x " + std::to_string(kMinDraftSide) +
                           ")");
  }
  EngineLayout layout;
  const Status analysed = engine.Analyse(image, &layout);
  if (!analysed.ok()) return analysed;
  *regions = DraftRegions(layout, style);
  return Status::Ok();
}

Status DraftImageFile(LayoutEngine& engine, const std::string& path, const DraftStyle& style,
                      ImageAnnotation* draft) {
  cv::Mat image;
  const Status read = ReadImageFile(path, &image);
  if (!read.ok()) return read;
  // Filled aside and moved out as the last step, so no early return leaves a half-made annotation
  // with the caller.
  ImageAnnotation annotation;
  const Status drafted = DraftImage(engine, image, style, &annotation.regions);
  if (!drafted.ok()) return drafted;
  annotation.imageName = FileNameOfPath(path);
  annotation.imageWidth = std::to_string(image.cols);
  annotation.imageHeight = std::to_string(image.rows);
  *draft = std::move(annotation);
  return Status::Ok();
}

}  // namespace veld
