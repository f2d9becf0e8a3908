#include "commands/save_command.h"

#include <sys/stat.h>

#include "formats/annotation_reader.h"
#include "formats/save_records.h"
#include "model/file_name.h"
#include "views/split_regions.h"

namespace veld {

void PrepareSave(Workspace& workspace) {
  workspace.annotations = SplitRegionsByImage(workspace.canvasAnnotation, workspace.imageGrid);
  workspace.annotations = NumberRegions(workspace.annotations);
  workspace.imageGrid = ImageGrid();
}

bool ReplacesForeignFile(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return !IsOwnDialectFile(path);
}

bool ReplacesOtherThanPageBase(const std::string& path, const std::string& pageBase) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return pageBase.empty() || CanonicalFilePath(path) != pageBase;
}

}  // namespace veld
