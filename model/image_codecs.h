// OpenCV's image codecs, loaded only when a file first needs them. Linked
// into the tool, the codec library would bring some 140 shared libraries
// into every start (GDAL, poppler, HDF5 and more, for its format plugins),
// though the tool decodes the JPEGs it meets itself.
#ifndef VELD_MODEL_IMAGE_CODECS_H_
#define VELD_MODEL_IMAGE_CODECS_H_

#include <string>

#include <opencv2/core.hpp>

namespace veld {

// cv::imdecode, as the codec library exports it.
using ImdecodeFunction = cv::Mat (*)(cv::InputArray buffer, int flags);

// cv::imdecode from OpenCV's codec library, which is loaded on the first
// call and then stays. Null, with the loader's reason in *error, when the
// library or the function cannot be found.
ImdecodeFunction LoadImdecode(std::string* error);

}  // namespace veld

#endif  // VELD_MODEL_IMAGE_CODECS_H_
