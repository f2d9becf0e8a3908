/*
 * Gives a test a private folder on disk, ways to put files into it, and helpers to list, read back
 * and draw what it works on. The constructor makes the folder and the destructor removes it, so
 * paths handed out by the writers are good only while the object lives. Failures while setting up
 * throw.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace veld::testing {

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // The set sorts the names, as directory iteration has no fixed order.
    names.insert(entry.path().filename().string());
  }
  return names;
}

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "veld-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so the buffer must be writable and holds the real name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away the folder's write permission, which would block removal; the error
  // codes keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::WriteBytes(const std::string& name, const std::string& bytes) const {
  const std::string file = File(name);
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file);
  return file;
}

std::string TempDir::WriteImage(const std::string& name, const cv::Mat& image) const {
  const std::string file = File(name);
  if (!cv::imwrite(file, image)) throw std::runtime_error("cannot encode " + file);
  return file;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

cv::Mat MakePage(int width, int height, const cv::Scalar& tint) {
  cv::Mat page(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Stays below 255: at width 40, x = 39 gives 248.
      page.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 255 / width),
                                           static_cast<uchar>(y * 255 / height), 128);
    }
  }
  // For 40 x 30 the band is 30 x 5 at (5, 10).
  cv::rectangle(page, cv::Rect(width / 8, height / 3, width * 3 / 4, height / 6), tint,
                cv::FILLED);
  return page;
}

std::string CorpusDir() {
  const std::string dir = VELD_CORPUS_DIR;
  return std::filesystem::is_directory(dir + "/pages") ? dir : std::string();
}

}  // namespace veld::testing
