/*
 * Reads an image file and appends it to the workspace's grid. The read comes first, so a failure
 * returns before currentImage or the grid changes.
 */
#include "workspace/open_image.h"

#include "workspace/file_name.h"
#include "workspace/image_file.h"
#include "workspace/tiling.h"

namespace veld {

Status OpenImageIntoGrid(Workspace& workspace, const std::string& path) {
  workspace.imagePath = path;
  cv::Mat image;
  Status status = ReadImageFile(workspace.imagePath, &image);
  if (!status.ok()) return status;
  workspace.currentImage = image;
  // Must precede the append, which takes imagePath as the new image's name.
  workspace.imagePath = FileNameOfPath(workspace.imagePath);
  const ImageGrid& grid = workspace.imageGrid;
  workspace.imageGrid = AppendImage(grid.images, grid.imageNames,
                                    workspace.currentImage, workspace.imagePath);
  return Status::Ok();
}

}  // namespace veld
