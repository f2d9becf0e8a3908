#include "workspace/workspace.h"

namespace veld {

void ResetAnnotationState(Workspace& workspace) {
  workspace.currentImage = cv::Mat();
  workspace.imagePath.clear();
  workspace.annotationFilePath.clear();
  workspace.annotations.clear();
  workspace.loadedFiles.clear();
  workspace.firstCorner = cv::Point(-1, -1);
  workspace.selectedRegion = Region();
  workspace.canvasAnnotation = ImageAnnotation();
  workspace.unsavedChanges = false;
}

}  // namespace veld
