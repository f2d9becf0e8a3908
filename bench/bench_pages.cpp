/*
 * Supplies the benchmarks with repeatable input and measuring tools. Pages and region files are
 * generated from fixed seeds, written to the data folder once and reused by later runs, so timings
 * compare like with like. The rest runs and measures child processes, reads and decodes files with
 * little overhead, and finishes writes durably.
 */
#include "bench/bench_pages.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include <jpeglib.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "formats/annotation_writer.h"
#include "formats/save_records.h"
#include "model/region_types.h"
#include "views/grid_layout.h"
#include "views/split_regions.h"

namespace veld::bench {

// The exit code means something only if the process exited by itself; one killed by a signal
// counts as failed.
bool ProcessRun::succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// args[0] must be a path, as execv does not search PATH. The arguments are taken by value because
// argv points into their writable buffers, which must live until the exec. Wall time includes the
// fork and the wait.
ProcessRun RunProcess(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit ends the child without running the exit handlers
    // inherited from the parent.
    _exit(127);
  }
  ProcessRun run;
  struct rusage usage {};
  // wait4 gives the usage of this one child, so earlier runs do not affect its peak memory.
  wait4(pid, &run.status, 0, &usage);
  run.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  run.peakMb = usage.ru_maxrss / 1024.0;  // kB
  return run;
}

std::string DataFolder() {
  const char* set = std::getenv("VELD_BENCH_DIR");
  const std::string folder = (set != nullptr && *set != '\0') ? set : "bench-data";
  // The result is ignored because the folder usually exists already.
  mkdir(folder.c_str(), 0777);
  return folder;
}

namespace {

// The same seed gives the same page, and different seeds give different text and noise.
cv::Mat MakePage(int seed) {
  cv::Mat page(kPageHeight, kPageWidth, CV_8UC3, cv::Scalar(235, 240, 242));
  cv::Mat noise(page.size(), CV_8UC3);
  // The + 1 keeps seed 0 from setting the state to zero, from which OpenCV's generator yields only
  // zeros.
  cv::theRNG().state = static_cast<uint64_t>(seed) + 1;
  cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(6));
  // Negative noise was saturated to 0 in the 8-bit matrix, so the noise can only darken the paper.
  page -= noise;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> letter('a', 'z');
  // Each seed moves the first line down by 7 pixels: seed 2 starts at 264.
  for (int y = 250 + seed * 7; y < kPageHeight - 250; y += 56) {
    std::string line;
    // Each seventh character is a space, which makes words of six letters.
    for (int i = 0; i < 62; ++i) line += (i % 7 == 6) ? ' ' : static_cast<char>(letter(random));
    cv::putText(page, line, cv::Point(220, y), cv::FONT_HERSHEY_SIMPLEX, 1.3,
                cv::Scalar(30, 30, 30), 2, cv::LINE_AA);
  }
  return page;
}

}  // namespace

// The list is built once per process, and only missing files are drawn. After a change to MakePage
// the old files must be deleted to take effect.
const std::vector<std::string>& PagePaths() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> made;
    const std::string folder = DataFolder();
    for (int k = 0; k < kMaxPages; ++k) {
      const std::string path = folder + "/page" + std::to_string(k + 1) + ".jpg";
      struct stat info;
      if (stat(path.c_str(), &info) != 0) {
        if (!cv::imwrite(path, MakePage(k), {cv::IMWRITE_JPEG_QUALITY, 90})) {
          throw std::runtime_error("cannot write " + path);
        }
      }
      made.push_back(path);
    }
    return made;
  }();
  return paths;
}

// Decoded at the first call and kept, so later calls cost no decoding.
const std::vector<cv::Mat>& DecodedPages() {
  static const std::vector<cv::Mat> pages = [] {
    std::vector<cv::Mat> decoded;
    for (const std::string& path : PagePaths()) decoded.push_back(cv::imread(path));
    return decoded;
  }();
  return pages;
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  // fread of the whole file at once: the least work a read can be (a stream
  // iterator costs twenty times as much on a 2 MB page).
  std::vector<unsigned char> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  struct stat info;
  if (fstat(fileno(file), &info) == 0) {
    bytes.resize(static_cast<size_t>(info.st_size));
    // Trims the buffer to what was really read. A file that cannot be opened gives an empty
    // vector.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  }
  std::fclose(file);
  return bytes;
}

cv::Mat DecodeWithLibjpeg(const std::vector<unsigned char>& bytes) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Must stand between reading the header, which sets a default, and starting the decompression.
  // BGR is OpenCV's channel order, so rows need no conversion.
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  cv::Mat image(static_cast<int>(info.output_height), static_cast<int>(info.output_width),
                CV_8UC3);
  while (info.output_scanline < info.output_height) {
    // Decodes straight into the matrix row; each read advances output_scanline, which ends the
    // loop.
    JSAMPROW row = image.ptr(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return image;
}

// The fixed seed makes equal arguments give equal regions. Regions are dealt to the images in
// turn, each inside its cell: in a cell 400 wide, w is 10 to 209 and the right edge is at most 399
// from the cell's left.
ImageAnnotation MakeCanvasRegions(int count, int images) {
  const GridLayout layout = ComputeGridLayout(images);
  std::mt19937 random(42);
  ImageAnnotation annotation;
  annotation.imageName = "temp";
  annotation.imageWidth = std::to_string(kCanvasWidth);
  annotation.imageHeight = std::to_string(kCanvasHeight);
  for (int i = 0; i < count; ++i) {
    const cv::Point origin = layout.CellOrigin(i % images);
    const int w = 10 + static_cast<int>(random() % (layout.cellWidth / 2));
    const int h = 10 + static_cast<int>(random() % (layout.cellHeight / 2));
    const int x = origin.x + static_cast<int>(random() % (layout.cellWidth - w));
    const int y = origin.y + static_cast<int>(random() % (layout.cellHeight - h));
    // Types cycle through 1 to 17: region 16 gets type 17 and region 17 gets type 1 again. Corners
    // run clockwise from the top left.
    annotation.regions.push_back(Region{RegionTypeName(1 + i % 17), std::to_string(i),
                                        {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}});
  }
  return annotation;
}

XmlAnnotation RegionsOfFirstPage(int count) {
  ImageGrid grid;  // only the name and size of the page matter here
  grid.imageNames = {"page1.jpg"};
  grid.imageWidths = {kPageWidth};
  grid.imageHeights = {kPageHeight};
  grid.images = {cv::Mat(1, 1, CV_8UC3)};
  const ImageAnnotation canvas = MakeCanvasRegions(count, 1);
  const auto split = NumberRegions(SplitRegionsByImage(canvas, grid));
  return ToXmlAnnotation(split[0]);
}

// The count is part of the name, so each size has its own file, written on first use.
std::string RegionFileOfFirstPage(int count) {
  const std::string path = DataFolder() + "/regions" + std::to_string(count) + ".xml";
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    const Status status = WriteAnnotationXml(RegionsOfFirstPage(count), path);
    if (!status.ok()) throw std::runtime_error("cannot write " + path + ": " + status.reason());
  }
  return path;
}

void FinishDurably(std::FILE* file, const std::string& temporary, const std::string& path,
                   const std::string& folder) {
  // The order matters: the data reaches the disk before the rename, so the final name cannot come
  // to stand for a half-written file after a crash. Syncing the folder then makes the rename
  // itself durable. `file` is closed here.
  std::fflush(file);
  fsync(fileno(file));
  std::fclose(file);
  std::rename(temporary.c_str(), path.c_str());
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  fsync(fd);
  close(fd);
}

// The averages over 1, 5 and 15 minutes, or an empty string where /proc/loadavg cannot be read.
std::string LoadAverages() {
  std::ifstream loadavg("/proc/loadavg");
  std::string one, five, fifteen;
  if (!(loadavg >> one >> five >> fifteen)) return "";
  return one + " " + five + " " + fifteen;
}

}  // namespace veld::bench
