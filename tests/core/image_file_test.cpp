#include "model/image_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "commands/open_image.h"
#include "model/document.h"
#include "support/child_process.h"
#include "support/crafted_images.h"
#include "support/crafted_jpegs.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::MakePage;
using testing::ReadBytes;
using testing::TempDir;

std::string Encode(const cv::Mat& image, const std::string& ext,
                   const std::vector<int>& params = {}) {
  return testing::Encode(ext, image, params);
}

cv::Mat Grey(const cv::Mat& page) {
  cv::Mat grey;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  return grey;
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
    std::string damage = "not set";
    const Status status = ReadImageFile(dir.WriteBytes(c.name, c.bytes), &image, &damage);
    ASSERT_TRUE(status.ok()) << c.name << ": " << status.reason();
    EXPECT_EQ(image.type(), CV_8UC3) << c.name;
    EXPECT_EQ(image.size(), cv::Size(64, 48)) << c.name;
    EXPECT_EQ(damage, "") << c.name;
  }
}

TEST(ReadImageFile, SaysWhyAFileCannotBeUsed) {
  TempDir dir;
  const std::string jpeg = Encode(MakePage(200, 150, cv::Scalar(0, 255, 0)), ".jpg");
  const std::string png = Encode(MakePage(200, 150, cv::Scalar(0, 255, 0)), ".png");
  std::filesystem::create_directory(dir.File("folder.jpg"));
  ASSERT_EQ(mkfifo(dir.File("pipe.jpg").c_str(), 0600), 0);
  // Sparse: one byte more than the tool reads, without using the disk.
  {
    std::ofstream big(dir.File("big.bmp"), std::ios::binary);
  }
  ASSERT_EQ(truncate(dir.File("big.bmp").c_str(), off_t(kMaxImageFileBytes) + 1), 0);
  const struct {
    std::string path;
    std::string reasonPart;
  } cases[] = {
      {dir.File("missing.jpg"), "does not exist"},
      {dir.File("folder.jpg"), "folder"},
      // Neither may block or be read without end.
      {dir.File("pipe.jpg"), "not a regular file but a pipe"},
      {"/dev/zero", "not a regular file but a device"},
      {dir.File("big.bmp"), "more than the 1.0 GB the tool reads"},
      // Decompression bombs: a few bytes that state gigabytes of pixels.
      {dir.WriteBytes("bomb.jpg", testing::JpegClaiming(32767, 32767)),
       "32767 x 32767 pixels (1074 million), more than the 200 million pixels"},
      {dir.WriteBytes("bomb.png", testing::PngClaiming(32000, 32000)),
       "32000 x 32000 pixels (1024 million), more than the 200 million pixels"},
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

// `jpeg` with bytes of the middle of its scan data overwritten: decoded with
// warnings.
std::string CutScan(std::string jpeg) {
  const size_t scan = jpeg.find("\xFF\xDA");
  for (size_t i = scan + 40; i < scan + 120 && i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == '\xFF' || jpeg[i - 1] == '\xFF') continue;  // markers and stuffing stay
    jpeg[i] = char(0x5A ^ (i * 29));
    if (jpeg[i] == '\xFF') jpeg[i] = 0;
  }
  return jpeg;
}

constexpr ImageScale kScales[] = {ImageScale::kWhole, ImageScale::kHalf, ImageScale::kQuarter,
                                   ImageScale::kEighth};

// The file of `bytes`, read by the tool at every scale, beside cv::imread of
// the same file in the same mode: the very same pixels, or a failure where
// cv::imread gives none; or, for a JPEG that ends early, that reason.
void ExpectImreadsPixels(const TempDir& dir, const std::string& name, const std::string& bytes,
                         testing::Expected expected = testing::Expected::kImreadsPixels) {
  const std::string path = dir.WriteBytes("image", bytes);
  for (const ImageScale scale : kScales) {
    SCOPED_TRACE(name + " at 1/" + std::to_string(static_cast<int>(scale)));
    cv::Mat read(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
    std::string damage;
    const Status status = ReadImageFile(path, &read, &damage, scale);
    if (expected == testing::Expected::kEndsEarly) {
      ASSERT_FALSE(status.ok());
      EXPECT_NE(status.reason().find("ends early"), std::string::npos) << status.reason();
      EXPECT_EQ(read.size(), cv::Size(2, 2)) << "untouched on failure";
      continue;
    }
    const cv::Mat shown = cv::imread(path, ImreadFlags(scale));
    if (shown.empty()) {
      EXPECT_FALSE(status.ok()) << "cv::imread reads no image, the tool one of " << read.size();
      continue;
    }
    ASSERT_TRUE(status.ok()) << status.reason();
    ASSERT_EQ(read.type(), CV_8UC3);
    ASSERT_EQ(read.size(), shown.size());
    EXPECT_EQ(cv::norm(read, shown, cv::NORM_INF), 0.0);
  }
}

// JPEGs that OpenCV leaves upright take a direct path through libjpeg-turbo,
// the others OpenCV's decoder; at every scale, every file must come out
// exactly as cv::imread shows it.
TEST(ReadImageFile, GivesImreadsPixelsAtEveryScale) {
  TempDir dir;
  std::vector<testing::CraftedFile> files = testing::CraftedImageFiles();
  // Four inks, with every value of K and the other inks in the range.
  cv::Mat inks(256, 256, CV_8UC4);
  for (int y = 0; y < inks.rows; ++y) {
    for (int x = 0; x < inks.cols; ++x) {
      inks.at<cv::Vec4b>(y, x) = cv::Vec4b(uchar(x), uchar(255 - y), uchar((x * y) & 0xFF), uchar(y));
    }
  }
  files.push_back({"CMYK, every ink", testing::CmykJpeg(inks, false)});
  files.push_back({"YCCK, every ink", testing::CmykJpeg(inks, true)});
  files.push_back({"CMYK, restart markers cut into", CutScan(testing::CmykJpeg(inks, false))});
  for (const testing::CraftedFile& file : files) {
    ExpectImreadsPixels(dir, file.name, file.bytes, file.expected);
  }
}

TEST(ReadImageFile, GivesImreadsPixelsForTheRealPagesOfTheCorpus) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) {
    GTEST_SKIP() << "no shared corpus of real pages beside this checkout (" VELD_CORPUS_DIR
                    "/pages): its pages are not compared with cv::imread";
  }
  TempDir dir;
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus + "/pages")) {
    ExpectImreadsPixels(dir, entry.path().filename().string(), ReadBytes(entry.path().string()));
    ++pages;
  }
  EXPECT_GT(pages, 0);
}

// The benchmark's A4 pages at 300 dpi, as a scanner writes them.
TEST(ReadImageFile, GivesImreadsPixelsForTheBenchmarkPages) {
  TempDir dir;
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VELD_BENCH_DATA_DIR)) {
    if (entry.path().extension() != ".jpg") continue;
    ExpectImreadsPixels(dir, entry.path().filename().string(), ReadBytes(entry.path().string()));
    ++pages;
  }
  EXPECT_GT(pages, 0) << "no pages in " VELD_BENCH_DATA_DIR;
}

// Whether a JPEG may be decoded directly hangs on JpegStaysUpright, held here
// against OpenCV itself: a JPEG with each first APP1 segment, read by
// cv::imread with its orientation and without.
TEST(JpegStaysUpright, SaysWhatOpenCvDoesWithTheFirstApp1Segment) {
  using testing::ExifOrientation;
  using testing::TiffData;
  const std::string exif("Exif\0\0", 6);
  const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/\0", 29) + "<x:xmpmeta/>";
  const struct {
    std::string what;
    std::string app1;
    bool careful = false;  // "may turn" where OpenCV does not: the careful answer
  } cases[] = {
      {"XMP", xmp},
      {"six bytes", exif},
      {"five bytes", exif.substr(0, 5)},
      {"orientation 0", ExifOrientation(0)},
      {"orientation 1", ExifOrientation(1)},
      {"orientation 2", ExifOrientation(2)},
      {"orientation 3", ExifOrientation(3)},
      {"orientation 6", ExifOrientation(6)},
      {"orientation 8", ExifOrientation(8)},
      {"orientation 9", ExifOrientation(9)},
      {"orientation 6, big-endian", ExifOrientation(6, "MM")},
      {"orientation 1, big-endian", ExifOrientation(1, "MM")},
      // Byte orders OpenCV reads as big-endian.
      {"orientation 6, order ZZ", ExifOrientation(6, "ZZ")},
      {"orientation 6, order IM", ExifOrientation(6, "IM")},
      {"orientation 6 after another header",
       std::string("XMP\0\0\0", 6) + ExifOrientation(6).substr(6)},
      // The value is read as a SHORT whatever the type says.
      {"orientation 6 as a LONG", exif + TiffData("II", {{0x0112, 4, 1, 6}})},
      {"orientation 6 as a LONG, big-endian", exif + TiffData("MM", {{0x0112, 4, 1, 6}})},
      {"directory after padding", exif + TiffData("II", {{0x0112, 3, 1, 6}}, 10)},
      {"first orientation 1, then 6",
       exif + TiffData("II", {{0x0112, 3, 1, 1}, {0x0112, 3, 1, 6}})},
      {"first orientation 6, then 1",
       exif + TiffData("II", {{0x0112, 3, 1, 6}, {0x0112, 3, 1, 1}})},
      {"orientation after other tags",
       exif + TiffData("II", {{0x0128, 3, 1, 2}, {0x9999, 3, 1, 5}, {0x0112, 3, 1, 6}})},
      {"orientation beyond the stated count",
       exif + TiffData("II", {{0x0128, 3, 1, 2}, {0x0112, 3, 1, 6}}, 0, 1)},
      {"stated count beyond the data", exif + TiffData("II", {{0x0112, 3, 1, 6}}, 0, 40)},
      {"orientation value cut off", (exif + TiffData("II", {{0x0112, 3, 1, 6}})).substr(0, 6 + 18)},
      {"directory beyond the data",
       exif + std::string("II*\0\xF0\0\0\0", 8) + TiffData("II", {{0x0112, 3, 1, 6}}).substr(8)},
      {"no TIFF mark", exif + std::string("II+\0", 4) + TiffData("II", {{0x0112, 3, 1, 6}}).substr(4)},
      // OpenCV stops at a string it cannot read, before the orientation.
      {"unreadable string before the orientation",
       exif + TiffData("II", {{0x010F, 2, 5000, 9000}, {0x0112, 3, 1, 6}}), true},
  };
  TempDir dir;
  const std::string plain = Encode(testing::AsymmetricPicture(40, 24), ".jpg");
  for (const auto& c : cases) {
    const std::string path = dir.WriteBytes("turned.jpg", testing::WithApp1(plain, c.app1));
    const cv::Mat shown = cv::imread(path, cv::IMREAD_COLOR);
    const cv::Mat asStored = cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    ASSERT_FALSE(shown.empty()) << c.what;
    const bool turned = shown.size() != asStored.size() || cv::norm(shown, asStored, cv::NORM_INF) > 0;
    EXPECT_EQ(JpegStaysUpright(c.app1), !turned && !c.careful) << c.what;
    if (c.careful) {
      EXPECT_FALSE(turned) << c.what << ": no longer a careful answer";
    }
  }
  EXPECT_TRUE(JpegStaysUpright("")) << "no APP1 segment";
}

// The limit is checked on what the header states, before any pixel data is
// decoded: a header at the limit passes, one row or column more is refused.
TEST(ImagePixelLimit, IsCheckedOnTheHeaderOfEveryCommonFormat) {
  const unsigned w = 16000, h = 12500;  // exactly kMaxImagePixels; WebP allows 16383 a side
  ASSERT_EQ(std::uint64_t(w) * h, kMaxImagePixels);
  const struct {
    std::string format;
    std::function<std::string(unsigned, unsigned)> claiming;
  } formats[] = {
      {"JPEG", [](unsigned x, unsigned y) { return testing::JpegClaiming(x, y); }},
      {"PNG", [](unsigned x, unsigned y) { return testing::PngClaiming(x, y); }},
      {"BMP", [](unsigned x, unsigned y) { return testing::BmpClaiming(x, y); }},
      {"BMP, top-down", [](unsigned x, unsigned y) { return testing::BmpClaiming(x, -int(y)); }},
      {"TIFF", [](unsigned x, unsigned y) { return testing::TiffClaiming(x, y); }},
      {"WebP, lossy", [](unsigned x, unsigned y) { return testing::WebpClaiming(x, y, false); }},
      {"WebP, lossless",
       [](unsigned x, unsigned y) { return testing::WebpClaiming(x, y, true); }},
  };
  const struct {
    unsigned width, height;
    bool opens;
  } sizes[] = {{w, h, true}, {w, h + 1, false}, {w + 1, h, false}, {1, 1, true}};
  TempDir dir;
  for (const auto& format : formats) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(format.format + " " + std::to_string(size.width) + " x " +
                   std::to_string(size.height));
      const std::string bytes = format.claiming(size.width, size.height);
      StatedSize stated;
      ASSERT_TRUE(ReadStatedSize(bytes, &stated));
      EXPECT_EQ(stated.width, size.width);
      EXPECT_EQ(stated.height, size.height);
      EXPECT_EQ(CheckImagePixels(stated).ok(), size.opens);
      if (size.opens) continue;  // decoding it would take 600 MB
      // The limit is on the whole image, at whatever scale it is decoded.
      for (const ImageScale scale : {ImageScale::kWhole, ImageScale::kEighth}) {
        cv::Mat image(2, 2, CV_8UC3);
        const Status status =
            ReadImageFile(dir.WriteBytes("claiming", bytes), &image, nullptr, scale);
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.reason().find("more than the 200 million pixels the tool opens"),
                  std::string::npos)
            << status.reason();
        EXPECT_EQ(image.size(), cv::Size(2, 2));
      }
    }
  }
}

TEST(ImagePixelLimit, AnA0SheetAt300DpiIsWithinIt) {
  EXPECT_TRUE(CheckImagePixels({9933, 14043}).ok());
  EXPECT_TRUE(CheckImagePixels({14043, 9933}).ok());
  // Sides that a header can state, whose product would overflow.
  EXPECT_FALSE(CheckImagePixels({std::uint64_t(1) << 40, std::uint64_t(1) << 40}).ok());
  EXPECT_FALSE(CheckImagePixels({4294967295u, 4294967295u}).ok());
}

// A JPEG with damaged scans opens, as every viewer opens it, and says so;
// whichever decoder gives its pixels (a JPEG turned by Exif takes OpenCV's).
TEST(ReadImageFile, OpensADamagedJpegAndReportsTheDamage) {
  TempDir dir;
  const cv::Mat page = MakePage(331, 217, cv::Scalar(30, 160, 250));
  const struct {
    std::string what;
    std::string bytes;
  } cases[] = {
      {"colour", testing::DamagedProgressiveJpeg(page)},
      {"grey", testing::DamagedProgressiveJpeg(Grey(page))},
      {"turned by Exif", testing::WithOrientation6(testing::DamagedProgressiveJpeg(page))},
      // libjpeg skips them to the next marker, as every viewer does.
      {"stray bytes between segments",
       testing::WithStrayBytes(Encode(page, ".jpg"), std::string("\0\x17\0", 3))},
  };
  for (const auto& c : cases) {
    cv::Mat image;
    std::string damage;
    const Status status = ReadImageFile(dir.WriteBytes("damaged.jpg", c.bytes), &image, &damage);
    ASSERT_TRUE(status.ok()) << c.what << ": " << status.reason();
    EXPECT_EQ(image.size().area(), 331 * 217) << c.what;
    EXPECT_NE(damage.find("Corrupt JPEG data"), std::string::npos) << c.what << ": " << damage;
  }
}

// Memory that runs out while an image is decoded is a reason like any other,
// and the document stays as it was. The process is held to a small address
// space, in a child of its own.
TEST(OpenPageImage, MemoryThatRunsOutIsAReason) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator ends the process instead of failing an allocation";
#endif
  TempDir dir;
  const std::string first = dir.WriteImage("first.jpg", MakePage(90, 120, cv::Scalar(0, 0, 255)));
  // 150 million pixels, within the limit: 450 MB once decoded.
  const struct {
    std::string what;
    std::string bytes;
  } cases[] = {
      {"a colour JPEG", testing::JpegClaiming(15000, 10000)},
      {"a PNG", testing::PngClaiming(15000, 10000)},
  };
  for (const auto& c : cases) {
    const std::string path = dir.WriteBytes("large", c.bytes);
    const testing::ChildEnd end = testing::RunInChild([&] {
      // No worker threads: under an address-space limit the thread pool that
      // OpenCV starts on demand can fail to get its threads' stacks and end
      // the process, which is about the limit, not about the decoder.
      cv::setNumThreads(0);
      Document document;
      if (!OpenPageImage(document, first).status.ok()) {
        return std::string("first image not opened");
      }
      const uchar* pixels = document.page(0).image.pixels.data;
      const std::uint64_t pagesRevision = document.pagesRevision();
      long pages = 0, resident = 0;
      std::FILE* statm = std::fopen("/proc/self/statm", "r");
      if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
        return std::string("no /proc/self/statm");
      }
      std::fclose(statm);
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = rlim_t(pages) * sysconf(_SC_PAGESIZE) + (200 << 20);
      if (setrlimit(RLIMIT_AS, &limit) != 0) return std::string("no limit set");
      const OpenedImage opened = OpenPageImage(document, path);
      const bool unchanged = document.pageCount() == 1 && opened.page == -1 &&
                             document.pagesRevision() == pagesRevision &&
                             document.page(0).image.pixels.data == pixels;
      return (opened.status.ok() ? std::string("opened") : opened.status.reason()) +
             (unchanged ? "" : "; the document changed");
    });
    ASSERT_TRUE(end.exited) << c.what << ": ended by signal " << end.signal;
    EXPECT_EQ(end.report,
              "there is not enough memory to decode the image (15000 x 10000 pixels, 450 MB "
              "decoded)")
        << c.what;
  }
}

TEST(JpegIsComplete, AcceptsEveryRealPageOfTheCorpusAndNoneCutShort) {
  const std::string corpus = testing::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no shared corpus beside this checkout";
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus + "/pages")) {
    const std::string bytes = ReadBytes(entry.path().string());
    ASSERT_GT(bytes.size(), 4u) << entry.path();
    EXPECT_TRUE(JpegIsComplete(bytes)) << entry.path();
    // Cut in its headers, in its scan data, and just before its end marker.
    for (const size_t kept : {size_t{100}, bytes.size() / 2, bytes.size() - 2}) {
      EXPECT_FALSE(JpegIsComplete(std::string_view(bytes).substr(0, kept)))
          << entry.path() << " cut to " << kept << " bytes";
    }
    ++pages;
  }
  EXPECT_GT(pages, 0);
}

}  // namespace
}  // namespace veld
