// Reading a page image from disk, with a reason when it cannot be used.
#ifndef VELD_WORKSPACE_IMAGE_FILE_H_
#define VELD_WORKSPACE_IMAGE_FILE_H_

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "workspace/status.h"

namespace veld {

// Reads the file at `path` (native narrow encoding) and decodes it in colour,
// as 8-bit BGR. On success stores a non-empty CV_8UC3 image in *image. On
// failure leaves *image untouched and says why: the file is missing, is a
// folder, cannot be read, is empty, is a JPEG that ends early, states a size
// larger than the decoder allows (refused before any pixels are allocated),
// or is not an image that can be decoded. The Exif orientation of a JPEG is
// applied, as OpenCV does and as image viewers show the page: the width and
// height are those of the turned image, and so are the pixels that regions
// are marked in.
Status ReadImageFile(const std::string& path, cv::Mat* image);

// True when `bytes` hold a JPEG whose segments run through to the
// end-of-image marker; false for a JPEG that was cut short. Data that is not
// a JPEG counts as complete (its decoder judges it).
bool JpegIsComplete(const std::vector<unsigned char>& bytes);

}  // namespace veld

#endif  // VELD_WORKSPACE_IMAGE_FILE_H_
