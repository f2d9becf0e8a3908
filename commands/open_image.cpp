#include "commands/open_image.h"

#include <new>
#include <utility>

#include "model/file_name.h"
#include "model/image_file.h"
#include "views/tiling.h"

namespace veld {

Status OpenImageIntoGrid(Workspace& workspace, const std::string& path, std::string* damage) {
  workspace.imagePath = path;
  cv::Mat image;
  Status status = ReadImageFile(workspace.imagePath, &image, damage);
  if (!status.ok()) return status;
  // The new grid is built aside: should memory run out while it is tiled,
  // the workspace stays as it was.
  const std::string name = FileNameOfPath(workspace.imagePath);
  ImageGrid grid;
  try {
    const ImageGrid& before = workspace.imageGrid;
    grid = AppendImage(before.images, before.imageNames, image, name);
  } catch (const cv::Exception& e) {
    if (e.code != cv::Error::StsNoMem) throw;
    return Status::Error("there is not enough memory to tile the images");
  } catch (const std::bad_alloc&) {
    return Status::Error("there is not enough memory to tile the images");
  }
  workspace.currentImage = image;
  workspace.imagePath = name;
  workspace.imageGrid = std::move(grid);
  return Status::Ok();
}

}  // namespace veld
