#include "workspace/image_file.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::MakePage;
using testing::ReadBytes;
using testing::TempDir;

std::string Encode(const cv::Mat& image, const std::string& ext,
                   const std::vector<int>& params = {}) {
  std::vector<uchar> bytes;
  EXPECT_TRUE(cv::imencode(ext, image, bytes, params));
  return std::string(bytes.begin(), bytes.end());
}

TEST(ReadImageFile, ReadsImagesInColourWhateverTheirFormat) {
  TempDir dir;
  const cv::Mat page = MakePage(64, 48, cv::Scalar(0, 0, 255));
  cv::Mat grey;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"page.jpg", Encode(page, ".jpg")},
      {"progressive.jpg", Encode(page, ".jpg", {cv::IMWRITE_JPEG_PROGRESSIVE, 1})},
      {"restarts.jpg", Encode(page, ".jpg", {cv::IMWRITE_JPEG_RST_INTERVAL, 1})},
      {"grey.jpg", Encode(grey, ".jpg")},
      {"png-named.jpg", Encode(page, ".png")},
      {"trailing-bytes.jpg", Encode(page, ".jpg") + "appended by a scanner"},
  };
  for (const auto& c : cases) {
    cv::Mat image;
    const Status status = ReadImageFile(dir.WriteBytes(c.name, c.bytes), &image);
    ASSERT_TRUE(status.ok()) << c.name << ": " << status.reason();
    EXPECT_EQ(image.type(), CV_8UC3) << c.name;
    EXPECT_EQ(image.size(), cv::Size(64, 48)) << c.name;
  }
}

TEST(ReadImageFile, SaysWhyAFileCannotBeUsed) {
  TempDir dir;
  const std::string jpeg = Encode(MakePage(200, 150, cv::Scalar(0, 255, 0)), ".jpg");
  const std::string png = Encode(MakePage(200, 150, cv::Scalar(0, 255, 0)), ".png");
  std::filesystem::create_directory(dir.File("folder.jpg"));
  const struct {
    std::string path;
    std::string reasonPart;
  } cases[] = {
      {dir.File("missing.jpg"), "does not exist"},
      {dir.File("folder.jpg"), "folder"},
      {dir.WriteBytes("empty.jpg", ""), "empty"},
      {dir.WriteBytes("cut.jpg", jpeg.substr(0, jpeg.size() * 6 / 10)), "truncated"},
      {dir.WriteBytes("header-only.jpg", jpeg.substr(0, 20)), "truncated"},
      {dir.WriteBytes("cut.png", png.substr(0, png.size() / 2)), "not an image"},
      {dir.WriteBytes("notes.jpg", "these are not pixels\n"), "not an image"},
  };
  for (const auto& c : cases) {
    cv::Mat image(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
    const Status status = ReadImageFile(c.path, &image);
    ASSERT_FALSE(status.ok()) << c.path;
    EXPECT_NE(status.reason().find(c.reasonPart), std::string::npos)
        << c.path << ": " << status.reason();
    EXPECT_EQ(image.size(), cv::Size(2, 2)) << "untouched on failure";
  }
}

// Plain colour JPEGs take a direct path through libjpeg-turbo; every JPEG must
// come out with exactly the pixels OpenCV's own decoder gives.
TEST(ReadImageFile, GivesTheSamePixelsAsOpenCvsDecoder) {
  TempDir dir;
  const cv::Mat page = MakePage(331, 217, cv::Scalar(30, 160, 250));
  cv::Mat grey;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  std::vector<std::pair<std::string, std::string>> files = {
      {"baseline", Encode(page, ".jpg")},
      {"quality 40", Encode(page, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 40})},
      {"optimised", Encode(page, ".jpg", {cv::IMWRITE_JPEG_OPTIMIZE, 1})},
      {"progressive", Encode(page, ".jpg", {cv::IMWRITE_JPEG_PROGRESSIVE, 1})},
      {"restart markers", Encode(page, ".jpg", {cv::IMWRITE_JPEG_RST_INTERVAL, 3})},
      {"grey", Encode(grey, ".jpg")},
  };
  const std::string corpus = testing::CorpusDir();
  if (!corpus.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator(corpus + "/pages")) {
      files.emplace_back(entry.path().filename().string(), ReadBytes(entry.path().string()));
    }
  }
  for (const auto& [what, bytes] : files) {
    cv::Mat read;
    ASSERT_TRUE(ReadImageFile(dir.WriteBytes("page.jpg", bytes), &read).ok()) << what;
    const cv::Mat expected =
        cv::imdecode(std::vector<uchar>(bytes.begin(), bytes.end()), cv::IMREAD_COLOR);
    ASSERT_EQ(read.size(), expected.size()) << what;
    EXPECT_EQ(cv::norm(read, expected, cv::NORM_INF), 0.0) << what;
  }
}

TEST(JpegIsComplete, AcceptsEveryRealPageOfTheCorpusAndNoneCutShort) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no shared corpus beside this checkout";
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus + "/pages")) {
    const std::string read = ReadBytes(entry.path().string());
    const std::vector<unsigned char> bytes(read.begin(), read.end());
    ASSERT_GT(bytes.size(), 4u) << entry.path();
    EXPECT_TRUE(JpegIsComplete(bytes)) << entry.path();
    // Cut in its headers, in its scan data, and just before its end marker.
    for (const size_t kept : {size_t{100}, bytes.size() / 2, bytes.size() - 2}) {
      EXPECT_FALSE(JpegIsComplete({bytes.begin(), bytes.begin() + kept}))
          << entry.path() << " cut to " << kept << " bytes";
    }
    ++pages;
  }
  EXPECT_GT(pages, 0);
}

}  // namespace
}  // namespace veld
