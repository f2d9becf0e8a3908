// The one process-wide state that the commands of the main dialog and the mouse
// callback of the image window share. The application object owns exactly one
// Workspace for the life of the process and hands it to the dialog by reference.
#ifndef VELD_WORKSPACE_WORKSPACE_H_
#define VELD_WORKSPACE_WORKSPACE_H_

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "model/records.h"

namespace veld {

// Size of the canvas area in pixels; the tiling never exceeds it.
inline constexpr int kCanvasWidth = 600;
inline constexpr int kCanvasHeight = 800;

// States of the mouse state machine.
enum ClickState : int {
  kIdle = 0,
  kSelected = 1,
  kRemarkPending = 2,
  kNewRegionPending = 3,
};

// Members are declared in the order in which they are created.
struct Workspace {
  cv::Mat currentImage;           // image just read; after a load, the drawn canvas
  std::string imagePath;          // path, then file name, of the image being opened
  std::string annotationFilePath; // path of the annotation file being opened
  std::string windowName = "image";
  ImageGrid imageGrid;            // all images opened since the last save
  std::vector<ImageAnnotation> annotations;  // per image, in image pixels
  // The annotation files loaded since the last reset, by canonical path: a
  // file's regions are put on the canvas once.
  std::vector<std::string> loadedFiles;
  Region selectedRegion;          // copy of the region picked by a left click
  ImageAnnotation canvasAnnotation;  // regions on the canvas, in canvas pixels

  int canvasWidth = kCanvasWidth;
  int canvasHeight = kCanvasHeight;
  int clickState = kIdle;
  int lastRegionType = -2;        // type number of the most recent type dialog
  cv::Point firstCorner{-1, -1};  // first corner of the box being marked
  // Whether regions were added, re-marked, retyped or deleted since the last
  // save or reset: leaving or dropping them then needs the user's word.
  bool unsavedChanges = false;
};

// Puts the annotation part of `workspace` back to its initial values:
// currentImage, imagePath, annotationFilePath, annotations, loadedFiles,
// firstCorner, selectedRegion and canvasAnnotation; with the regions gone,
// nothing is unsaved any more, and any pending corner or selection ends
// (clickState idle). Leaves imageGrid, windowName and lastRegionType as they
// are.
void ResetAnnotationState(Workspace& workspace);

// Closes every open image without saving: the grid is emptied, as a finished
// save empties it, and the annotation state is reset (all regions dropped).
void CloseImages(Workspace& workspace);

}  // namespace veld

#endif  // VELD_WORKSPACE_WORKSPACE_H_
