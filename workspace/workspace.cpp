#include "workspace/workspace.h"

namespace veld {

void ResetAnnotationState(Workspace& workspace) {
  workspace.currentImage = cv::Mat();
  workspace.imagePath.clear();
  workspace.annotationFilePath.clear();
  workspace.annotations.clear();
  workspace.loadedFiles.clear();
  workspace.firstCorner = cv::Point(-1, -1);
  // A corner or a selection taken on the regions just dropped means nothing
  // now: the next click starts afresh.
  workspace.clickState = kIdle;
  workspace.selectedRegion = Region();
  workspace.canvasAnnotation = ImageAnnotation();
  workspace.unsavedChanges = false;
}

void CloseImages(Workspace& workspace) {
  workspace.imageGrid = ImageGrid();
  ResetAnnotationState(workspace);
}

}  // namespace veld
