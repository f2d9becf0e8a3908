// Reading and writing a 2 MB page-content (PAGE) file as an OCR engine writes
// it (regions, text lines, words, their text and confidences), beside the
// bare pugixml load and save of the same file that are their floor. Run by
// scripts/bench.sh, or alone:
//   build/bench/bench/veld_page_xml_bench --benchmark_repetitions=5
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "formats/format_table.h"
#include "formats/page_writer.h"
#include "bench/bench_pages.h"

namespace veld::bench {
namespace {

// What the reader and the lossless writer parse with (PageDocument): the
// declaration, document type, comments and processing instructions kept, and
// every text as the file has it, nothing expanded or normalised.
constexpr unsigned kToolParse = pugi::parse_pi | pugi::parse_comments |
                                pugi::parse_declaration | pugi::parse_doctype |
                                pugi::parse_cdata | pugi::parse_ws_pcdata;

// The words of the generated text: German print as OCR engines read it, long
// s and umlauts included, so that the text is UTF-8 as in real files.
const char* const kWords[] = {"Die",     "Gemeinde", "hat",   "ſich",      "über",
                              "Jahre",   "hinweg",   "mit",   "großer",    "Geduld",
                              "Predigt", "gehalten", "und",   "evangeliſch", "Schüler"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

std::string Box(int x1, int y1, int x2, int y2) {
  std::ostringstream points;
  points << x1 << ',' << y1 << ' ' << x2 << ',' << y1 << ' ' << x2 << ',' << y2 << ' ' << x1
         << ',' << y2;
  return points.str();
}

// A page-content file of one A4 page at 300 dpi, in the layout of a
// word-level OCR engine's output: 56 text regions in a reading order, each
// with 12 lines of 9 words, every word, line and region with its Coords and
// its TextEquiv (a confidence and the Unicode text). About 2 MB.
std::string OcrPage() {
  std::ostringstream page;
  const char* indent[] = {"", "    ", "        ", "            ", "                ",
                          "                    ", "                        "};
  page << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<pc:PcGts xmlns:pc=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\""
          " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\""
          "http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15 "
          "http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15/pagecontent.xsd\">\n"
          "    <pc:Metadata>\n"
          "        <pc:Creator>OCR engine</pc:Creator>\n"
          "        <pc:Created>2024-10-01T14:01:39.188156</pc:Created>\n"
          "        <pc:LastChange>2024-10-01T14:01:39.188156</pc:LastChange>\n"
          "    </pc:Metadata>\n"
       << "    <pc:Page imageFilename=\"page.tif\" imageWidth=\"" << kPageWidth
       << "\" imageHeight=\"" << kPageHeight << "\">\n";
  constexpr int kRegions = 56, kLines = 12, kWordsPerLine = 9;
  page << indent[2] << "<pc:ReadingOrder>\n" << indent[3] << "<pc:OrderedGroup id=\"ro\">\n";
  for (int r = 0; r < kRegions; ++r) {
    page << indent[4] << "<pc:RegionRefIndexed index=\"" << r << "\" regionRef=\"region" << r
         << "\"/>\n";
  }
  page << indent[3] << "</pc:OrderedGroup>\n" << indent[2] << "</pc:ReadingOrder>\n";
  int word = 0;
  for (int r = 0; r < kRegions; ++r) {
    // Two columns of 28 regions down the page.
    const int x = 150 + (r % 2) * 1150, y = 150 + (r / 2) * 115;
    const int lineHeight = 9;
    page << indent[2] << "<pc:TextRegion id=\"region" << r
         << "\" readingDirection=\"left-to-right\" textLineOrder=\"top-to-bottom\">\n"
         << indent[3] << "<pc:Coords points=\"" << Box(x, y, x + 1080, y + kLines * lineHeight)
         << "\"/>\n";
    std::string regionText;
    for (int l = 0; l < kLines; ++l) {
      const int ly = y + l * lineHeight;
      page << indent[3] << "<pc:TextLine id=\"region" << r << "_line" << l << "\">\n"
           << indent[4] << "<pc:Coords points=\"" << Box(x, ly, x + 1080, ly + lineHeight)
           << "\"/>\n";
      std::string lineText;
      for (int w = 0; w < kWordsPerLine; ++w, ++word) {
        const char* text = kWords[word % kWordCount];
        const int wx = x + w * 120;
        page << indent[4] << "<pc:Word id=\"region" << r << "_line" << l << "_word" << w
             << "\">\n"
             << indent[5] << "<pc:Coords points=\"" << Box(wx, ly, wx + 110, ly + lineHeight)
             << "\"/>\n"
             << indent[5] << "<pc:TextEquiv conf=\"0." << 900000000 + word * 7919 % 99999999
             << "\">\n"
             << indent[6] << "<pc:Unicode>" << text << "</pc:Unicode>\n"
             << indent[5] << "</pc:TextEquiv>\n"
             << indent[4] << "</pc:Word>\n";
        lineText += (w > 0 ? " " : "") + std::string(text);
      }
      page << indent[4] << "<pc:TextEquiv conf=\"0.95\">\n"
           << indent[5] << "<pc:Unicode>" << lineText << "</pc:Unicode>\n"
           << indent[4] << "</pc:TextEquiv>\n"
           << indent[3] << "</pc:TextLine>\n";
      regionText += (l > 0 ? "\n" : "") + lineText;
    }
    page << indent[3] << "<pc:TextEquiv conf=\"0.95\">\n"
         << indent[4] << "<pc:Unicode>" << regionText << "</pc:Unicode>\n"
         << indent[3] << "</pc:TextEquiv>\n"
         << indent[2] << "</pc:TextRegion>\n";
  }
  page << "    </pc:Page>\n</pc:PcGts>\n";
  return page.str();
}

std::string PagePath(const char* name) { return DataFolder() + "/" + name; }

// The generated file, written once.
const std::string& OcrPageFile() {
  static const std::string path = [] {
    const std::string made = PagePath("ocr-page.page.xml");
    std::ofstream(made, std::ios::binary) << OcrPage();
    return made;
  }();
  return path;
}

void CountBytes(benchmark::State& state, const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  state.counters["bytes"] = static_cast<double>(file.tellg());
}

// --- Reading ---------------------------------------------------------------

// OpenXML's read: the file's bytes, its dialect, the parse, every region
// with its type, points and source.
void BM_ReadPageXml(benchmark::State& state) {
  const std::string& path = OcrPageFile();
  for (auto _ : state) {
    const ReadOutcome read = ReadAnnotationXml(path);
    if (read.annotation.regions.size() != 56) state.SkipWithError("regions lost");
  }
  CountBytes(state, path);
}
BENCHMARK(BM_ReadPageXml)->Unit(benchmark::kMillisecond);

// The floor: pugixml's load of the file with the options a lossless edit
// needs, and nothing else.
void BM_BarePugixmlLoad(benchmark::State& state) {
  const std::string& path = OcrPageFile();
  for (auto _ : state) {
    pugi::xml_document document;
    if (!document.load_file(path.c_str(), kToolParse)) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_BarePugixmlLoad)->Unit(benchmark::kMillisecond);

// For reference: pugixml's load with its default options, which drop the
// white space between elements.
void BM_BarePugixmlLoadDefault(benchmark::State& state) {
  const std::string& path = OcrPageFile();
  for (auto _ : state) {
    pugi::xml_document document;
    if (!document.load_file(path.c_str())) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_BarePugixmlLoadDefault)->Unit(benchmark::kMillisecond);

// --- Writing ---------------------------------------------------------------

// The save onto a PAGE file the regions came from: the document read again
// (and checked against the hash of what was read), each region compared
// and, with `edited`, one re-marked and one retyped, LastChange set, printed
// and written durably (temporary file, fsync, rename, fsync of the folder).
void BM_WritePageXml(benchmark::State& state) {
  ImageAnnotation annotation = ReadAnnotationXml(OcrPageFile()).annotation;
  if (state.range(0) == 1) {
    for (cv::Point& point : annotation.regions[3].regionPoints) point += cv::Point(4, 2);
    annotation.regions[7].regionType = "caption";
  }
  const std::string path = PagePath("ocr-page-saved.page.xml");
  PageWriteOptions options;
  options.now = "2030-01-01T00:00:00";
  for (auto _ : state) {
    const Status written = WritePageXml(annotation, path, options);
    if (!written.ok()) state.SkipWithError(written.reason().c_str());
  }
  CountBytes(state, path);
}
BENCHMARK(BM_WritePageXml)->Arg(0)->Arg(1)->ArgName("edited")->Unit(benchmark::kMillisecond);

// A page-content file whose reading order nests `depth` groups, one in the
// other, the innermost naming region r0 alone, beside a group naming r1, as
// a file of deeply nested sections can; and the regions r0 and r1.
std::string NestedGroupsPage(int depth) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">\n"
      "  <Metadata><Creator>x</Creator><Created>2020-01-01T00:00:00</Created>"
      "<LastChange>2020-01-01T00:00:00</LastChange></Metadata>\n"
      "  <Page imageFilename=\"page.tif\" imageWidth=\"2480\" imageHeight=\"3508\">\n"
      "    <ReadingOrder>\n      <OrderedGroup id=\"top\">\n"
      "        <RegionRefIndexed index=\"0\" regionRef=\"r1\"/>\n";
  for (int i = 0; i < depth; ++i) {
    text += "        <OrderedGroupIndexed id=\"g" + std::to_string(i) + "\" index=\"1\">\n";
  }
  text += "        <RegionRefIndexed index=\"0\" regionRef=\"r0\"/>\n";
  for (int i = 0; i < depth; ++i) text += "        </OrderedGroupIndexed>\n";
  text +=
      "      </OrderedGroup>\n    </ReadingOrder>\n"
      "    <TextRegion id=\"r0\"><Coords points=\"10,10 900,10 900,90 10,90\"/></TextRegion>\n"
      "    <TextRegion id=\"r1\"><Coords points=\"10,100 900,100 900,190 10,190\"/></TextRegion>\n"
      "  </Page>\n</PcGts>\n";
  return text;
}

// A region deleted from a file of `depth` nested reading-order groups, which
// the deletion leaves empty, and the file saved: read (outside the timing),
// then the save's work, the empty groups removed and the file written
// durably.
void BM_DeleteRegionUnderNestedGroups(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const std::string source = PagePath(("nested-groups-" + std::to_string(depth) + ".xml").c_str());
  std::ofstream(source, std::ios::binary) << NestedGroupsPage(depth);
  ImageAnnotation annotation = ReadAnnotationXml(source).annotation;
  if (annotation.regions.size() != 2) {
    state.SkipWithError("regions lost");
    return;
  }
  annotation.regions.erase(annotation.regions.begin());
  const std::string path = PagePath("nested-groups-saved.xml");
  PageWriteOptions options;
  options.now = "2030-01-01T00:00:00";
  for (auto _ : state) {
    const Status written = WritePageXml(annotation, path, options);
    if (!written.ok()) state.SkipWithError(written.reason().c_str());
  }
  CountBytes(state, source);
}
BENCHMARK(BM_DeleteRegionUnderNestedGroups)
    ->Arg(20000)
    ->Arg(80000)
    ->ArgName("groups")
    ->Unit(benchmark::kMillisecond);

// The floor of the save: pugixml's load of the file and its save of the
// same tree, unformatted as the writer prints it.
void BM_BarePugixmlLoadSave(benchmark::State& state) {
  const std::string& source = OcrPageFile();
  const std::string path = PagePath("pugixml-saved.page.xml");
  for (auto _ : state) {
    pugi::xml_document document;
    document.load_file(source.c_str(), kToolParse);
    if (!document.save_file(path.c_str(), "", pugi::format_raw | pugi::format_no_declaration)) {
      state.SkipWithError("save failed");
    }
  }
}
BENCHMARK(BM_BarePugixmlLoadSave)->Unit(benchmark::kMillisecond);

// The same, made durable as the writer makes every file it writes.
void BM_BarePugixmlLoadSaveDurable(benchmark::State& state) {
  const std::string& source = OcrPageFile();
  const std::string folder = DataFolder();
  const std::string temporary = PagePath(".pugixml-durable-tmp");
  const std::string path = PagePath("pugixml-durable.page.xml");
  for (auto _ : state) {
    pugi::xml_document document;
    document.load_file(source.c_str(), kToolParse);
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    pugi::xml_writer_file writer(file);
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
    FinishDurably(file, temporary, path, folder);
  }
}
BENCHMARK(BM_BarePugixmlLoadSaveDurable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veld::bench

BENCHMARK_MAIN();
