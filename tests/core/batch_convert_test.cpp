// `veld convert` as a batch: the same bytes whatever the number of workers,
// parts of a sharded batch that merge into the whole, COCO files read as
// inputs, and the batch options' forms.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/batch_options.h"
#include "commands/convert_command.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::NamesIn;
using testing::ReadBytes;
using testing::TempDir;

// What one run left behind. The exit starts at -1, which no test expects, so it can't pass for a
// result: the tests look for 0 when every input converts, 1 when some inputs fail and the rest are
// still written, and 2 for a usage error.
struct Printed {
  int exit = -1;
  std::string out, err;
};

// A run of `veld convert args`, with `in` as its standard input.
Printed Convert(const std::vector<std::string>& args, const std::string& in = "") {
  Printed printed;
  // open_memstream keeps the addresses of these pointers and sizes and updates them as it flushes,
  // so they must outlive both streams.
  char *out = nullptr, *err = nullptr;
  std::size_t outSize = 0, errSize = 0;
  std::FILE* outStream = open_memstream(&out, &outSize);
  std::FILE* errStream = open_memstream(&err, &errSize);
  // The size counts the string's terminating null, so that empty input still gives a buffer of one
  // byte: some C libraries refuse a size of zero. The stream is opened for reading only, so the
  // cast does not lead to a write into `in`.
  std::FILE* inStream = fmemopen(const_cast<char*>(in.data()), in.size() + 1, "r");
  printed.exit = RunConvert(args, outStream, errStream, inStream);
  std::fclose(inStream);
  // Closing flushes the streams and gives the pointers and sizes their final values, so it has to
  // come before the copies below.
  std::fclose(outStream);
  std::fclose(errStream);
  printed.out.assign(out, outSize);
  printed.err.assign(err, errSize);
  // The buffers of open_memstream belong to the caller, and closing the stream does not release
  // them.
  std::free(out);
  std::free(err);
  return printed;
}

// A page of 100 x 80 in the tool's own dialect. The paragraph is 30 wide and starts at `x`, so
// files made with different numbers differ in their bytes: 2 gives the corners 2,5 to 32,40. The
// image region runs to x 120, beyond the page's width of 100.
std::string OwnFile(const std::string& image, int x) {
  const std::string a = std::to_string(x), b = std::to_string(x + 30);
  return "<annotation><imageName>" + image +
         "</imageName><imageWidth>100</imageWidth><imageHeight>80</imageHeight>"
         "<textRegion><regionID>0</regionID><regionType>paragraph</regionType>"
         "<regionCoordinate>" + a + ",5," + b + ",5," + b + ",40," + a + ",40</regionCoordinate>"
         "</textRegion><imageRegion><regionID>1</regionID><regionType>image</regionType>"
         "<regionCoordinate>10,50,120,50,120,70,10,70</regionCoordinate></imageRegion>"
         "</annotation>";
}

// A page-content file with a table that holds a text region, so that nested regions are among the
// inputs too. Its Created and LastChange are fixed, which keeps the input the same in every run.
std::string PageFile(const std::string& image) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">\n"
         "  <Metadata><Creator>x</Creator><Created>2020-01-01T00:00:00</Created>"
         "<LastChange>2020-01-01T00:00:00</LastChange></Metadata>\n"
         "  <Page imageFilename=\"" + image + "\" imageWidth=\"200\" imageHeight=\"300\">\n"
         "    <TextRegion id=\"r0\" type=\"heading\"><Coords points=\"10,10 90,10 90,30 10,30\"/>"
         "</TextRegion>\n"
         "    <TableRegion id=\"r1\"><Coords points=\"10,40 190,40 190,290 10,290\"/>"
         "<TextRegion id=\"r2\"><Coords points=\"20,50 60,50 60,80 20,80\"/></TextRegion>"
         "</TableRegion>\n"
         "  </Page>\n</PcGts>\n";
}

// A COCO file of two images, the second with two annotations.
std::string CocoFile(const std::string& first, const std::string& second) {
  // The ids are out of order on purpose of the checks: image 7 is listed before image 3, and the
  // annotations of image 3 stand on both sides of that of image 7. Annotation 1 has a bbox alone
  // and the others a segmentation alone, one with the fraction 50.7. The second image is the one
  // with a title, through category 2.
  return "{\"images\": [{\"id\": 7, \"file_name\": \"" + first +
         "\", \"width\": 100, \"height\": 80},"
         " {\"id\": 3, \"file_name\": \"" + second + "\", \"width\": 60, \"height\": 60}],"
         " \"annotations\": ["
         "  {\"id\": 1, \"image_id\": 3, \"category_id\": 2, \"bbox\": [1, 2, 10, 20]},"
         "  {\"id\": 2, \"image_id\": 7, \"category_id\": 1,"
         "   \"segmentation\": [[5, 5, 50.7, 5, 50.7, 40, 5, 40]]},"
         "  {\"id\": 4, \"image_id\": 3, \"category_id\": 1,"
         "   \"segmentation\": [[0, 0, 9, 0, 9, 9]]}],"
         " \"categories\": [{\"id\": 1, \"name\": \"paragraph\"}, {\"id\": 2, \"name\": \"title\"}]}";
}

// A folder of every kind of input: own-dialect and page-content files, a
// COCO file, a file no reader reads, one that is not there, and two inputs
// of the same file name in two folders.
std::vector<std::string> MixedInputs(const TempDir& folder) {
  std::filesystem::create_directories(folder.File("sub"));
  std::vector<std::string> inputs;
  // The numbers 1, 4, 7 and 10 become page-content files and the other eight own-dialect files.
  // With the five inputs added below, the list has 17.
  for (int i = 0; i < 12; ++i) {
    const std::string image = "p" + std::to_string(i) + ".jpg";
    inputs.push_back(i % 3 == 1 ? folder.WriteBytes("p" + std::to_string(i) + ".xml", PageFile(image))
                                : folder.WriteBytes("p" + std::to_string(i) + ".xml", OwnFile(image, i)));
  }
  inputs.push_back(folder.WriteBytes("set.json", CocoFile("c1.jpg", "c2.jpg")));
  inputs.push_back(folder.WriteBytes("broken.xml", "<annotation><imageName>x"));
  inputs.push_back(folder.File("missing.xml"));
  // This one shares only its file name with the p3.xml above: the image name differs. The two
  // clash where outputs are named after inputs in one folder, and not in a single COCO file.
  inputs.push_back(folder.WriteBytes("sub/p3.xml", OwnFile("other.jpg", 40)));
  inputs.push_back(folder.WriteBytes("sub/p20.xml", OwnFile("p20.jpg", 2)));
  return inputs;
}

// The files of `folder` by name, each with its bytes, the stamp of the
// moment of writing taken out.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
  // The expression keeps the tag through $1 and drops the text up to the next "<", so
  // "<Created>2020-01-01T00:00:00<" becomes "<Created><". Without this, two runs in different
  // seconds would differ.
  static const std::regex stamp("<(Created|LastChange)>[^<]*<");
  std::map<std::string, std::string> files;
  for (const std::string& name : NamesIn(folder)) {
    files[name] = std::regex_replace(ReadBytes(folder + "/" + name), stamp, "<$1><");
  }
  return files;
}

// The run with one worker is the reference, and those with 2 and 8 must match it in files, output
// and messages. The list includes failing inputs, so the order of the error messages is held fixed
// as well.
TEST(BatchConvert, GivesTheSameBytesWhateverTheNumberOfWorkers) {
  TempDir inputs;
  const std::vector<std::string> files = MixedInputs(inputs);
  for (const char* to : {"coco", "veld", "page"}) {
    const bool coco = std::string(to) == "coco";
    std::map<std::string, std::string> first;
    Printed firstPrinted;
    for (const char* jobs : {"1", "2", "8"}) {
      TempDir out;
      // A COCO target is one file, the others a folder of files. That is why FilesIn below reads
      // the temporary folder itself for COCO and the "converted" folder otherwise.
      const std::string output = coco ? out.File("all.json") : out.File("converted");
      std::vector<std::string> args = {"--to", to, "--output", output, "--jobs", jobs};
      args.insert(args.end(), files.begin(), files.end());
      Printed printed = Convert(args);
      // The messages name the output folder, which differs from run to run.
      printed.err = std::regex_replace(printed.err, std::regex(out.path()), "OUT");
      const std::map<std::string, std::string> written =
          FilesIn(coco ? out.path() : output);
      // The broken and the missing file make the exit 1, though the rest of the batch is
      // converted.
      EXPECT_EQ(printed.exit, 1) << to << " " << jobs;
      EXPECT_NE(printed.err.find("broken.xml: "), std::string::npos) << printed.err;
      EXPECT_NE(printed.err.find("missing.xml: "), std::string::npos) << printed.err;
      // The second "p3.xml" goes to no folder: a COCO file takes both.
      EXPECT_EQ(printed.out.find(coco ? "Converted 15 of 17 files" : "Converted 14 of 17 files"),
                0u)
          << printed.out;
      if (std::string(jobs) == "1") {
        first = written;
        firstPrinted = printed;
        // Files written are not files converted: of the 14 inputs converted to a folder, set.json
        // gives one file for each of its two images, which makes 15.
        EXPECT_EQ(written.size(), coco ? 1u : 15u) << to;
        continue;
      }
      EXPECT_EQ(written, first) << to << " with " << jobs << " workers";
      EXPECT_EQ(printed.out, firstPrinted.out) << to << " with " << jobs << " workers";
      EXPECT_EQ(printed.err, firstPrinted.err) << to << " with " << jobs << " workers";
    }
  }
}

// The COCO file of all the parts converted together is that of the sorted
// whole, byte for byte: same images, annotations and ids.
TEST(BatchConvert, ShardsMergeIntoTheWhole) {
  // The mixed list is used here too, so its broken and missing files fall into some of the parts
  // and must not disturb the ids or the order of the rest.
  TempDir inputs;
  std::vector<std::string> files = MixedInputs(inputs);
  TempDir out;
  std::string list;
  for (const std::string& file : files) list += file + "\n";
  // The whole is taken as shard 1/1 so that it goes through the same sorting as the parts.
  // Converted in the order of the list, it could number its images differently from the merged
  // parts.
  const Printed whole = Convert({"--to", "coco", "--output", out.File("whole.json"), "--shard",
                                 "1/1", "--from-list", "-"},
                                list);
  ASSERT_EQ(whole.exit, 1) << whole.err;
  // More parts than the machines of a real run, and more than the inputs,
  // so that some parts are empty.
  for (const int parts : {3, 5, 20}) {
    std::vector<std::string> partFiles;
    // Shards count from 1 to N, both included. With 20 parts for 17 inputs, at least three are
    // empty.
    for (int k = 1; k <= parts; ++k) {
      const std::string part = out.File("part-" + std::to_string(k) + ".json");
      const std::string shard = std::to_string(k) + "/" + std::to_string(parts);
      const Printed printed =
          Convert({"--to", "coco", "--output", part, "--shard", shard, "--from-list", "-",
                   "--jobs", "3"},
                  list);
      // A part holding the broken or missing file exits with 1 and another with 0, so only the
      // usage error is ruled out here.
      ASSERT_NE(printed.exit, 2) << printed.err;
      // The order matters: the parts are merged in the order of their shards, which is the order
      // of the sorted list. An empty part is passed on as well, so it too must have left a
      // readable file, or the merge would not exit with 0.
      partFiles.push_back(part);
    }
    std::vector<std::string> args = {"--to", "coco", "--output", out.File("merged.json")};
    args.insert(args.end(), partFiles.begin(), partFiles.end());
    const Printed merged = Convert(args);
    ASSERT_EQ(merged.exit, 0) << merged.err;
    // Each region has by now been written to COCO, read back and written again, so this also holds
    // the reader and writer to losing nothing on the way.
    EXPECT_EQ(ReadBytes(out.File("merged.json")), ReadBytes(out.File("whole.json")))
        << parts << " parts";
  }
}

// One good file and four refused ones go through the same batch: the refused must each be named
// with the reason, and the good one must still be written.
TEST(BatchConvert, CocoInputsBecomePagesAndAreRefusedByNameWhenInconsistent) {
  TempDir inputs;
  const std::string good = inputs.WriteBytes("good.json", CocoFile("c1.jpg", "c2.jpg"));
  const struct {
    const char* name;
    std::string text;
    // The text looked for in the messages. It starts with the file name and gives the ids at
    // fault, so that a user can find the entry in a large file.
    const char* reason;
  } refused[] = {
      {"twice.json",
       "{\"images\": [{\"id\": 3, \"file_name\": \"a.jpg\", \"width\": 9, \"height\": 9},"
       " {\"id\": 3, \"file_name\": \"b.jpg\", \"width\": 9, \"height\": 9}]}",
       "twice.json: the image id 3 is given twice, to \"a.jpg\" and to \"b.jpg\""},
      {"unlisted.json",
       "{\"images\": [{\"id\": 3, \"file_name\": \"a.jpg\", \"width\": 9, \"height\": 9}],"
       " \"annotations\": [{\"id\": 5, \"image_id\": 9, \"category_id\": 1, \"bbox\": [0,0,1,1]}],"
       " \"categories\": [{\"id\": 1, \"name\": \"paragraph\"}]}",
       "unlisted.json: the annotation id 5 is for the image id 9, which the file does not list"},
      {"nocategory.json",
       "{\"images\": [{\"id\": 3, \"file_name\": \"a.jpg\", \"width\": 9, \"height\": 9}],"
       " \"annotations\": [{\"id\": 5, \"image_id\": 3, \"category_id\": 4, \"bbox\": [0,0,1,1]}]}",
       "nocategory.json: the annotation id 5 is of the category id 4, which the file does not "
       "list"},
      {"cut.json", "{\"images\": [", "cut.json: the file is no well-formed JSON object"},
  };
  // The good file is first, and its images are the ones looked for in the merged file.
  std::vector<std::string> args = {good};
  for (const auto& c : refused) args.push_back(inputs.WriteBytes(c.name, c.text));

  TempDir out;
  std::vector<std::string> coco = {"--to", "coco", "--output", out.File("all.json")};
  coco.insert(coco.end(), args.begin(), args.end());
  const Printed printed = Convert(coco);
  EXPECT_EQ(printed.exit, 1);
  for (const auto& c : refused) EXPECT_NE(printed.err.find(c.reason), std::string::npos) << printed.err;
  const std::string merged = ReadBytes(out.File("all.json"));
  // The images in the file's order, ids from 1; the points of a fraction
  // truncated; a box for the entry of a bbox alone.
  EXPECT_LT(merged.find("\"file_name\": \"c1.jpg\""), merged.find("\"file_name\": \"c2.jpg\""));
  // The box is x, y, width and height. The points run from 5 to 50.7, and 50.7 truncated is 50, so
  // the width is 45; rounding would give 46. The line breaks and indents are part of the match, so
  // a change of the writer's layout fails here.
  EXPECT_NE(merged.find("\"bbox\": [\n    5,\n    5,\n    45,\n    35\n   ]"), std::string::npos)
      << merged;
  EXPECT_NE(merged.find("\"bbox\": [\n    1,\n    2,\n    10,\n    20\n   ]"), std::string::npos);

  // To a folder, each image is a file of its own name.
  const Printed folder = Convert({"--to", "veld", "--output", out.File("veld"), good});
  // With the good file alone nothing is refused, so the exit is 0.
  EXPECT_EQ(folder.exit, 0) << folder.err;
  EXPECT_EQ(NamesIn(out.File("veld")), (std::set<std::string>{"c1.xml", "c2.xml"}));
  // The title belongs to image id 3, which is c2.jpg though it is listed second: annotations are
  // matched by id, not by position.
  EXPECT_NE(ReadBytes(out.File("veld/c2.xml")).find("<regionType>title</regionType>"),
            std::string::npos);
}

// K has to be from 1 to N, and N at least 1, so 0/3, 3/2 and 1/0 are refused like text that is no
// number. The form --shard=2 is reported with a space, as the others are.
TEST(BatchOptions, WrongFormsAreUsageErrorsNamingTheForm) {
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--shard", "0/3"}, "--shard 0/3: the form is --shard K/N"},
      {{"--shard", "3/2"}, "--shard 3/2: the form is --shard K/N"},
      {{"--shard", "a/b"}, "--shard a/b: the form is --shard K/N"},
      {{"--shard", "1/0"}, "--shard 1/0: the form is --shard K/N"},
      {{"--shard=2"}, "--shard 2: the form is --shard K/N"},
      {{"--shard", "-1/3"}, "--shard -1/3: the form is --shard K/N"},
      {{"--shard"}, "--shard needs a value: the form is --shard K/N"},
      {{"--jobs", "0"}, "--jobs 0: the form is --jobs N"},
      {{"--jobs", "two"}, "--jobs two: the form is --jobs N"},
      {{"--from-list", ""}, "--from-list \"\": the form is --from-list FILE"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"a.xml", "--to", "coco", "--output", "/nonexistent/all.json"};
    // The options under test go last, so that the bare --shard has nothing after it to take as its
    // value.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Printed printed = Convert(args);
    EXPECT_EQ(printed.exit, 2) << c.args[0];
    // Found at 0, the complaint about the option is the first thing printed, ahead of any about
    // a.xml or the output folder.
    EXPECT_EQ(printed.err.find(std::string("veld convert: ") + c.said), 0u) << printed.err;
  }
}

// Joined in the order of K, the parts must equal the list, which rules out an input lost, repeated
// or out of order. The totals and counts include an empty list and more parts than inputs.
TEST(BatchOptions, ShardsAreContiguousPartsOfTheSortedListThatMakeItWhole) {
  for (const int total : {0, 1, 7, 10}) {
    std::vector<std::string> sorted;
    for (int i = 0; i < total; ++i) sorted.push_back("page" + std::to_string(i) + ".xml");
    for (const int count : {1, 3, 4, 12}) {
      std::vector<std::string> joined;
      // The smallest starts at the most a part can hold and the largest at the least, so the first
      // part sets both.
      std::size_t smallest = sorted.size(), largest = 0;
      for (int k = 1; k <= count; ++k) {
        const std::vector<std::string> part = ShardOf(sorted, Shard{k, count});
        joined.insert(joined.end(), part.begin(), part.end());
        smallest = std::min(smallest, part.size());
        largest = std::max(largest, part.size());
      }
      EXPECT_EQ(joined, sorted) << total << " in " << count;
      // Sizes differ by one at the most: 10 in 4 can only be two parts of 3 and two of 2. The
      // sizes are unsigned, and the inner min keeps the difference from wrapping below zero.
      EXPECT_LE(largest - std::min(smallest, largest), 1u) << total << " in " << count;
    }
  }
  // The list of a file and of the command line together, in natural order,
  // lines ended by CR LF or by nothing, empty lines passed over.
  TempDir folder;
  const std::string list = folder.WriteBytes("list.txt", "p10.xml\r\n\np2.xml\np1.xml");
  BatchOptions options;
  options.fromList = list;
  options.sharded = true;
  options.shard = Shard{1, 1};
  std::vector<std::string> inputs;
  // The list is a file here, so no standard input is needed and null is passed. The p3.xml of the
  // command line is sorted in among those of the list, and p10.xml comes after it because numbers
  // compare by value.
  ASSERT_TRUE(BatchInputs({"p3.xml"}, options, nullptr, &inputs).ok());
  EXPECT_EQ(inputs, (std::vector<std::string>{"p1.xml", "p2.xml", "p3.xml", "p10.xml"}));
  options.fromList = folder.File("none.txt");
  const Status missing = BatchInputs({}, options, nullptr, &inputs);
  EXPECT_NE(missing.reason().find("cannot read the list " + folder.File("none.txt")),
            std::string::npos);
}

}  // namespace
}  // namespace veld
