// Decodes whatever starts as a JPEG does both ways, at every scale: through
// the image reader (DecodeImage), and through cv::imread of a file holding
// the same bytes, with IMREAD_COLOR or IMREAD_REDUCED_COLOR_2/4/8. The page a
// user sees is the page cv::imread reads: the same size and the very same
// pixels, or no page from either. The reader refuses, besides, a JPEG that
// ends early, which cv::imread shows grey or smeared at its foot.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "fuzz/fuzz_input_file.h"
#include "model/image_file.h"
#include "model/image_header.h"

namespace {

struct Mode {
  veld::ImageScale scale;
  int imreadFlags;
};

constexpr Mode kModes[] = {
    {veld::ImageScale::kWhole, cv::IMREAD_COLOR},
    {veld::ImageScale::kHalf, cv::IMREAD_REDUCED_COLOR_2},
    {veld::ImageScale::kQuarter, cv::IMREAD_REDUCED_COLOR_4},
    {veld::ImageScale::kEighth, cv::IMREAD_REDUCED_COLOR_8},
};

// Pages of up to a million pixels: every path of both decoders, quickly.
constexpr std::uint64_t kMaxFuzzedPixels = std::uint64_t(1) << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every JPEG and everything libjpeg would take for one; no other format
  // that OpenCV reads starts with these two bytes.
  if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  veld::StatedSize stated;
  if (veld::ReadStatedSize(bytes, &stated) && stated.width * stated.height > kMaxFuzzedPixels) {
    return 0;
  }
  const char* path = veld::fuzzing::WriteInput(data, size);
  for (const Mode& mode : kModes) {
    cv::Mat decoded;
    const veld::Status status = veld::DecodeImage(bytes, mode.scale, &decoded);
    const cv::Mat shown = cv::imread(path, mode.imreadFlags);
    if (!status.ok()) {
      if (shown.empty()) continue;
      if (status.reason().find("ends early") != std::string::npos) continue;
      std::abort();  // cv::imread shows a page that the reader refuses
    }
    if (shown.empty()) std::abort();  // the reader shows a page that cv::imread does not
    if (decoded.type() != CV_8UC3 || decoded.size() != shown.size()) std::abort();
    if (cv::norm(decoded, shown, cv::NORM_INF) != 0) std::abort();
  }
  return 0;
}
