// Page-sized inputs that the benchmarks make themselves, and the bare
// reference operations that the tool's own work is measured against.
#ifndef VELD_BENCH_BENCH_PAGES_H_
#define VELD_BENCH_BENCH_PAGES_H_

#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "formats/xml_records.h"
#include "marking/retype_question.h"
#include "marking/type_chooser.h"
#include "model/records.h"
#include "views/image_window.h"

namespace veld::bench {

// An A4 page scanned at 300 dpi.
inline constexpr int kPageWidth = 2480;
inline constexpr int kPageHeight = 3508;
inline constexpr int kMaxPages = 17;

// The folder the benchmarks write into: $VELD_BENCH_DIR, else "bench-data"
// in the working folder (a real disk, so that fsync costs what it costs).
std::string DataFolder();

// Paths of kMaxPages distinct JPEG pages (quality 90) in DataFolder(), made
// on first use: printed text lines over a faint scanner noise, so that the
// decoder has the kind of work a real scan gives it.
const std::vector<std::string>& PagePaths();

// The pages decoded once, as the tool holds them.
const std::vector<cv::Mat>& DecodedPages();

// The whole file as bytes, read with one fread.
std::vector<unsigned char> ReadBytes(const std::string& path);

// Ends a file written through `file` (open for writing at `temporary`) the
// way the tool's writer ends every file it writes: flushed and synced,
// renamed over `path`, and `folder` (the folder of both) synced. Closes
// `file`. The floor of a durable save, without error handling.
void FinishDurably(std::FILE* file, const std::string& temporary, const std::string& path,
                   const std::string& folder);

// One run of a program from fork to exit: its wall time, its user and
// system time (its work without the waits for the disk), its peak resident
// memory and its wait status.
struct ProcessRun {
  double wallMs = 0;
  double cpuMs = 0;
  double peakMb = 0;
  int status = 0;
  bool succeeded() const;  // exited with 0
};

// Runs `args` (args[0] the program's path) with its standard output thrown
// away and waits for its end; throws std::runtime_error when it cannot be
// started.
ProcessRun RunProcess(std::vector<std::string> args);

// A bare libjpeg-turbo decode to 8-bit BGR, nothing else.
cv::Mat DecodeWithLibjpeg(const std::vector<unsigned char>& bytes);

// `count` boxes with type names, spread over the cells of a canvas of
// `images` images, as the mouse would mark them (four corners, clockwise).
ImageAnnotation MakeCanvasRegions(int count, int images);

// `count` regions of MakeCanvasRegions on one page, as a save gives them to
// the writer: the annotation of page1.jpg in its own pixels.
XmlAnnotation RegionsOfFirstPage(int count);

// The path of the annotation file of RegionsOfFirstPage(count) in
// DataFolder(), written on first use.
std::string RegionFileOfFirstPage(int count);

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg
// gives them ("4.41 3.02 2.57"), for a benchmark's report; "" without it.
std::string LoadAverages();

// Keeps a copy of the picture last shown, as the image window keeps what it
// shows: the memory of what a window holds counts in a peak.
class CopyingWindow : public ImageWindow {
 public:
  cv::Mat shown;
  Status Show(const std::string&, const cv::Mat& image) override {
    shown = image.clone();
    return Status::Ok();
  }
  void Close(const std::string&) override {}
};

// A type dialog that is never confirmed: nothing is marked.
class NoChooser : public TypeChooser {
 public:
  TypeChoice ChooseType() override { return {}; }
};

// Lets every retype go ahead: the benchmarks measure the edits, not a
// question.
class RetypeAnyway : public RetypeQuestion {
 public:
  bool MayRetype(const Region&, const std::string&) override { return true; }
};

}  // namespace veld::bench

#endif  // VELD_BENCH_BENCH_PAGES_H_
