/*
 * Runs the annotation writer on real files in temporary folders and checks what lands on disk. A
 * test builds an annotation, has it written, then reads back the bytes, the mode and the names in
 * the folder, so a stray temporary file shows up as well as wrong content. Expected texts are
 * spelled out by hand instead of coming from the code under test. The failure tests provoke a
 * refusal by path, size limit or permission bits, and check both the reported reason and that the
 * old content remains. The umask is put back before an assertion can leave the test, and the file
 * size limit is confined to a child process.
 */
#include "formats/annotation_writer.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::ReadBytes;
using testing::TempDir;

using testing::NamesIn;

// Width and height are texts, not numbers, which lets a case pass empty ones and expect them
// written as they are.
XmlAnnotation ImageOnly(const std::string& name, const std::string& width,
                        const std::string& height) {
  return XmlAnnotation{name, width, height, {}};
}

// The fixed name, size and region ID "0" must stay in step with the literals in OneRegionFile,
// which spells out the file expected for this annotation.
XmlAnnotation OneRegion(const std::string& regionClass, const std::string& type,
                        std::vector<cv::Point> points) {
  return XmlAnnotation{"p.jpg", "64", "48", {XmlRegion{regionClass, "0", type, points}}};
}

// The region class becomes the element name itself, while the type is text inside it. Coordinates
// come in as finished text, so a case states them independently of FormatCoordinateList.
std::string OneRegionFile(const std::string& regionClass, const std::string& type,
                          const std::string& coordinates) {
  return "<annotation>\n"
         "    <imageName>p.jpg</imageName>\n"
         "    <imageWidth>64</imageWidth>\n"
         "    <imageHeight>48</imageHeight>\n"
         "    <" + regionClass + ">\n"
         "        <regionID>0</regionID>\n"
         "        <regionType>" + type + "</regionType>\n"
         "        <regionCoordinate>" + coordinates + "</regionCoordinate>\n"
         "    </" + regionClass + ">\n"
         "</annotation>\n";
}

TEST(WriteAnnotationXml, WritesTheDialectByteForByte) {
  const struct {
    const char* what;
    XmlAnnotation annotation;
    std::string bytes;
  } cases[] = {
      {"two regions of different classes",
       XmlAnnotation{"page_014.jpg", "1240", "1754",
                     {XmlRegion{"textRegion", "0", "paragraph",
                                {{124, 210}, {1116, 210}, {1116, 640}, {124, 640}}},
                      XmlRegion{"imageRegion", "1", "graphic",
                                {{130, 702}, {1100, 702}, {1100, 1398}, {130, 1398}}}}},
       "<annotation>\n"
       "    <imageName>page_014.jpg</imageName>\n"
       "    <imageWidth>1240</imageWidth>\n"
       "    <imageHeight>1754</imageHeight>\n"
       "    <textRegion>\n"
       "        <regionID>0</regionID>\n"
       "        <regionType>paragraph</regionType>\n"
       "        <regionCoordinate>124,210,1116,210,1116,640,124,640</regionCoordinate>\n"
       "    </textRegion>\n"
       "    <imageRegion>\n"
       "        <regionID>1</regionID>\n"
       "        <regionType>graphic</regionType>\n"
       "        <regionCoordinate>130,702,1100,702,1100,1398,130,1398</regionCoordinate>\n"
       "    </imageRegion>\n"
       "</annotation>\n"},
      {"no regions: five lines",
       ImageOnly("page.jpg", "600", "800"),
       "<annotation>\n"
       "    <imageName>page.jpg</imageName>\n"
       "    <imageWidth>600</imageWidth>\n"
       "    <imageHeight>800</imageHeight>\n"
       "</annotation>\n"},
      {"empty texts: start and end tag, never self-closing",
       ImageOnly("", "", ""),
       "<annotation>\n"
       "    <imageName></imageName>\n"
       "    <imageWidth></imageWidth>\n"
       "    <imageHeight></imageHeight>\n"
       "</annotation>\n"},
      {"markup characters, a tab, a line end and a character of two bytes",
       ImageOnly("a&b<c>\"d'e\tf\n\xc3\xa9.jpg", "1", "2"),
       "<annotation>\n"
       "    <imageName>a&amp;b&lt;c&gt;&quot;d&apos;e&#x09;f&#x0A;\xc3\xa9.jpg</imageName>\n"
       "    <imageWidth>1</imageWidth>\n"
       "    <imageHeight>2</imageHeight>\n"
       "</annotation>\n"},
      {"an ampersand before #x is escaped too, so the name survives a reload",
       ImageOnly("a&#x41;.jpg", "1", "2"),
       "<annotation>\n"
       "    <imageName>a&amp;#x41;.jpg</imageName>\n"
       "    <imageWidth>1</imageWidth>\n"
       "    <imageHeight>2</imageHeight>\n"
       "</annotation>\n"},
      {"a single negative point", OneRegion("otherRegion", "separator", {{-3, 15}}),
       OneRegionFile("otherRegion", "separator", "-3,15")},
      {"a single point", OneRegion("unknown", "unknown", {{7, 0}}),
       OneRegionFile("unknown", "unknown", "7,0")},
      {"the extremes of 32-bit coordinates",
       OneRegion("textRegion", "title", {{INT_MIN, INT_MAX}, {0, -1}}),
       OneRegionFile("textRegion", "title", "-2147483648,2147483647,0,-1")},
  };
  // All cases write to one path in one folder, so every case after the first replaces the file of
  // the one before. The second text is much shorter than the first, and a leftover tail would fail
  // the byte comparison.
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.File("out.xml");
    // Stops on failure, because the file would otherwise still hold the previous case's bytes and
    // the next check would mislead.
    ASSERT_TRUE(WriteAnnotationXml(c.annotation, path).ok()) << c.what;
    EXPECT_EQ(ReadBytes(path), c.bytes) << c.what;
  }
  // After eight writes to the same path, a temporary file left by any of them would appear here as
  // a second name.
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"out.xml"});
}

TEST(FormatCoordinateList, IsEmptyForNoPoints) { EXPECT_EQ(FormatCoordinateList({}), ""); }

TEST(WriteAnnotationXml, ReplacesAnExistingFileWholeAndKeepsItsMode) {
  TempDir dir;
  // The new content is 131 bytes, far shorter than these 5000, so overwriting in place without
  // truncating would leave a run of x behind it.
  const std::string path = dir.WriteBytes("page.xml", std::string(5000, 'x'));
  // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
  // did not carry the old mode over would be noticed there.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);

  ASSERT_TRUE(WriteAnnotationXml(ImageOnly("page.jpg", "600", "800"), path).ok());
  EXPECT_EQ(ReadBytes(path),
            "<annotation>\n"
            "    <imageName>page.jpg</imageName>\n"
            "    <imageWidth>600</imageWidth>\n"
            "    <imageHeight>800</imageHeight>\n"
            "</annotation>\n");
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds and keeps the permission, set-ID and
  // sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(WriteAnnotationXml, GivesANewFileTheModeOfAPlainCreate) {
  TempDir dir;
  // A plain create asks for 0666, and 0666 with the bits of 027 cleared is 0640, the mode expected
  // below.
  const mode_t saved = umask(027);
  const Status status = WriteAnnotationXml(ImageOnly("a.jpg", "1", "1"), dir.File("new.xml"));
  // The umask belongs to the whole process, so it is restored before the first assertion that
  // could return early and leave it to later tests.
  umask(saved);
  ASSERT_TRUE(status.ok()) << status.reason();
  struct stat info;
  ASSERT_EQ(stat(dir.File("new.xml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(WriteAnnotationXml, WritesThroughASymbolicLink) {
  TempDir dir;
  const std::string target = dir.WriteBytes("target.xml", "old");
  // The link text is relative and counts from the folder that holds the link, not from the working
  // directory. A writer that used the bare text as a path would miss the target.
  ASSERT_EQ(symlink("target.xml", dir.File("link.xml").c_str()), 0);

  ASSERT_TRUE(WriteAnnotationXml(ImageOnly("a.jpg", "1", "1"), dir.File("link.xml")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.xml")));
  EXPECT_NE(ReadBytes(target).find("<imageName>a.jpg</imageName>"), std::string::npos);
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"link.xml", "target.xml"}));
}

// Asked not to follow links, the write puts a new file in the link's place,
// whatever the link points to, and leaves that untouched: also what a save
// through the link would refuse (a folder, a pipe, a read-only file).
TEST(WriteFileReplacing, ReplacesALinkItselfWhenAskedNotToFollowIt) {
  // The targets live apart from the folder each case writes in, so one check after the loop covers
  // what all the cases might have done to them.
  TempDir elsewhere;
  const std::string file = elsewhere.WriteBytes("file.xml", "kept");
  const std::string readOnly = elsewhere.WriteBytes("read-only.xml", "kept");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  const std::string folder = elsewhere.File("folder");
  std::filesystem::create_directory(folder);
  const std::string pipe = elsewhere.File("pipe");
  // Opening a pipe for writing normally blocks until a reader appears, so a write that followed
  // this link could hang instead of failing.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  const struct {
    const char* what;
    std::string pointsTo;
  } cases[] = {
      {"a link to a file", file},
      {"a link to a read-only file", readOnly},
      {"a link to a folder", folder},
      {"a link to a named pipe", pipe},
      {"a link that points nowhere", elsewhere.File("missing.xml")},
      {"a link to a link to a file", elsewhere.File("second-link")},
  };
  // The table above holds only this link's path, so it can be created afterwards, but it must
  // exist before the names are recorded on the next line.
  ASSERT_EQ(symlink(file.c_str(), elsewhere.File("second-link").c_str()), 0);
  // "missing.xml" is not among these names. If the write went through the dangling link and
  // created it, the comparison at the end would fail.
  const std::set<std::string> before = NamesIn(elsewhere.path());
  ReplaceOptions options;
  options.followLink = false;
  for (const auto& c : cases) {
    TempDir dir;
    const std::string link = dir.File("out.xml");
    ASSERT_EQ(symlink(c.pointsTo.c_str(), link.c_str()), 0);
    // With 022 a new file gets 0666 less 022, which is 0644. The read-only target's 0444 must not
    // be taken over.
    const mode_t saved = umask(022);
    const Status status = WriteBytesReplacing(link, "new", options);
    umask(saved);
    ASSERT_TRUE(status.ok()) << c.what << ": " << status.reason();
    struct stat info;
    // lstat describes the entry itself. stat would follow a surviving link and report a regular
    // file for the cases that point to one.
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << c.what;
    EXPECT_EQ(info.st_mode & 07777, 0644u) << c.what << ": a new file's mode";
    EXPECT_EQ(ReadBytes(link), "new") << c.what;
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"out.xml"}) << c.what;
  }
  EXPECT_EQ(ReadBytes(file), "kept");
  EXPECT_EQ(ReadBytes(readOnly), "kept");
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(NamesIn(elsewhere.path()), before);
}

TEST(WriteAnnotationXml, AFileThatCannotBeWrittenIsReportedAndTouchesNothing) {
  TempDir dir;
  dir.WriteBytes("file.txt", "not a folder");
  std::filesystem::create_directory(dir.File("folder.xml"));
  // Something inside the folder shows whether the refused save emptied or replaced it.
  dir.WriteBytes("folder.xml/inside", "kept");
  const struct {
    const char* what;
    std::string path;
    std::string reason;
  } cases[] = {
      {"a missing folder", dir.File("missing/page.xml"), "No such file or directory"},
      {"a path under a regular file", dir.File("file.txt/page.xml"), "Not a directory"},
      {"a path that is a folder", dir.File("folder.xml"), "it is a folder, not a file"},
  };
  const std::set<std::string> before = NamesIn(dir.path());
  for (const auto& c : cases) {
    const Status status = WriteAnnotationXml(ImageOnly("a.jpg", "1", "1"), c.path);
    EXPECT_FALSE(status.ok()) << c.what;
    // The reason is searched for, not compared whole, so the message may carry more words around
    // it.
    EXPECT_NE(status.reason().find(c.reason), std::string::npos) << c.what << ": " << status.reason();
  }
  EXPECT_EQ(NamesIn(dir.path()), before);
  EXPECT_EQ(NamesIn(dir.File("folder.xml")), std::set<std::string>{"inside"});
  EXPECT_EQ(ReadBytes(dir.File("file.txt")), "not a folder");
}

TEST(WriteAnnotationXml, AFailedWriteLeavesTheOldFileByteIdentical) {
  // A file size limit makes the write itself fail, after the temporary file
  // was made, and it stops root as well as anyone else. Past the limit the
  // kernel sends SIGXFSZ, which ends a process that keeps the signal's default
  // action (as the tool does); so the save runs in a child process that keeps
  // it, and the writer must report the limit and live. Whatever disposition
  // the process had is its own again after the save.
  TempDir dir;
  const std::string old = "<annotation>\n    <imageName>old.jpg</imageName>\n</annotation>\n";
  const std::string path = dir.WriteBytes("page.xml", old);
  XmlAnnotation big = ImageOnly("page.jpg", "1240", "1754");
  // Each region takes 162 bytes here, so 200 of them make 32400, well past the limit of 1024 set
  // below.
  big.regions.assign(200, XmlRegion{"textRegion", "0", "paragraph", {{1, 2}, {3, 4}}});

  // A lambda without captures converts to a plain function pointer, which can be installed and
  // later compared with sa_handler. This second case tells restoring the former action from merely
  // resetting to the default.
  static void (*const kHandler)(int) = [](int) {};
  const struct {
    const char* what;
    void (*disposition)(int);
  } cases[] = {{"the default action", SIG_DFL}, {"a handler of the process", kHandler}};
  for (const auto& c : cases) {
    // The lowered limit and the signal action end with the child, so they cannot disturb this
    // process. The returned text comes back as the report.
    const testing::ChildEnd end = testing::RunInChild([&] {
      signal(SIGXFSZ, c.disposition);
      struct rlimit small;
      // Reading the limit first keeps the hard value, so only the soft one is lowered.
      getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 1024;
      // This text has no bar, so the check of the part before the bar sees all of it, finds it is
      // not "restored" and fails.
      if (setrlimit(RLIMIT_FSIZE, &small) != 0) return std::string("no limit set");
      const Status status = WriteAnnotationXml(big, path);
      struct sigaction after;
      // A null new action makes this a pure query of the disposition the save left behind.
      sigaction(SIGXFSZ, nullptr, &after);
      return std::string(after.sa_handler == c.disposition ? "restored" : "not restored") +
             "|" + status.reason();
    });
    // Death by signal is told apart from a normal end first, since the report means something only
    // if the child got to return it.
    ASSERT_TRUE(end.exited) << c.what << ": the save ended the process by signal " << end.signal;
    EXPECT_EQ(end.report.substr(0, end.report.find('|')), "restored") << c.what;
    EXPECT_NE(end.report.find("File too large"), std::string::npos) << c.what << ": " << end.report;
    EXPECT_EQ(ReadBytes(path), old) << c.what;
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"page.xml"}) << c.what;
  }
}

TEST(WriteAnnotationXml, AReadOnlyFolderIsReportedAndItsFileKept) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root, which permission bits do not stop";
  TempDir dir;
  const std::string path = dir.WriteBytes("page.xml", "old bytes");
  // Without write permission on the folder no entry can be made or renamed in it, yet the file's
  // own mode is untouched. Falling back to writing it in place could therefore succeed, and the
  // checks below would catch that.
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  const Status status = WriteAnnotationXml(ImageOnly("a.jpg", "1", "1"), path);
  // Write permission returns before any check, because removing the folder's entries during
  // cleanup needs it.
  chmod(dir.path().c_str(), 0755);

  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.reason().find("Permission denied"), std::string::npos) << status.reason();
  EXPECT_EQ(ReadBytes(path), "old bytes");
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"page.xml"});
}

}  // namespace
}  // namespace veld
