// A fresh folder for one test, removed with everything in it at the end.
#ifndef VELD_TESTS_SUPPORT_TEMP_DIR_H_
#define VELD_TESTS_SUPPORT_TEMP_DIR_H_

#include <set>
#include <string>

#include <opencv2/core.hpp>

namespace veld::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Full path of `name` inside the folder.
  std::string File(const std::string& name) const;
  // Writes `bytes` to `name` and returns its full path.
  std::string WriteBytes(const std::string& name, const std::string& bytes) const;
  // Encodes `image` by the extension of `name` and returns its full path.
  std::string WriteImage(const std::string& name, const cv::Mat& image) const;

 private:
  std::string path_;
};

// The names of the entries of `folder` (files, links, folders), without
// "." and "..".
std::set<std::string> NamesIn(const std::string& folder);

// The bytes of the file at `path`; empty when it cannot be read.
std::string ReadBytes(const std::string& path);

// A BGR test page of the given size: a colour gradient with a band in `tint`,
// so that stretched cells and their order can be told apart.
cv::Mat MakePage(int width, int height, const cv::Scalar& tint);

// Folder of the shared corpus, or "" when this checkout has none beside it.
std::string CorpusDir();

}  // namespace veld::testing

#endif  // VELD_TESTS_SUPPORT_TEMP_DIR_H_
