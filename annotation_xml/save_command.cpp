/*
 * Prepares a save by splitting the canvas regions by image and numbering them; the grid is emptied
 * last because the split reads it.
 */
#include "annotation_xml/save_command.h"

#include "annotation_xml/save_records.h"
#include "workspace/split_regions.h"

namespace veld {

void PrepareSave(Workspace& workspace) {
  workspace.annotations = SplitRegionsByImage(workspace.canvasAnnotation, workspace.imageGrid);
  workspace.annotations = NumberRegions(workspace.annotations);
  workspace.imageGrid = ImageGrid();
}

}  // namespace veld
