#include "model/image_codecs.h"

#include <dlfcn.h>

namespace veld {

namespace {

// The name of cv::imdecode(cv::InputArray, int) in the C++ ABI of this
// platform: the codec library is not linked, so the function is looked up.
constexpr char kImdecodeSymbol[] = "_ZN2cv8imdecodeERKNS_11_InputArrayEi";

}  // namespace

ImdecodeFunction LoadImdecode(std::string* error) {
  // Looked up once; a library that failed to load is tried again next time
  // (the user may have installed it meanwhile).
  static ImdecodeFunction loaded = nullptr;
  if (loaded != nullptr) return loaded;
  void* library = dlopen(VELD_IMGCODECS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : "cannot load " VELD_IMGCODECS_LIBRARY;
    return nullptr;
  }
  void* function = dlsym(library, kImdecodeSymbol);
  if (function == nullptr) {
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : "cv::imdecode not found in " VELD_IMGCODECS_LIBRARY;
    return nullptr;  // the library stays loaded: unloading OpenCV is not safe
  }
  loaded = reinterpret_cast<ImdecodeFunction>(function);
  return loaded;
}

}  // namespace veld
