// What a save may replace: targets the writer refuses untouched, and the
// files whose replacement the user is asked about first.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "commands/load_annotations.h"
#include "commands/save_command.h"
#include "formats/annotation_reader.h"
#include "formats/annotation_writer.h"
#include "formats/format_table.h"
#include "model/document.h"
#include "support/document_views.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::ReadBytes;
using testing::TempDir;

using testing::NamesIn;

const XmlAnnotation kPage{"a.jpg", "600", "800", {}};

std::string OwnFile() {
  return "<annotation>\n    <imageName>old.jpg</imageName>\n    <imageWidth>10</imageWidth>\n"
         "    <imageHeight>20</imageHeight>\n</annotation>\n";
}

const char kPolygonFile[] =
    "<annotation><filename>img1.jpg</filename><folder>users/x</folder><object><name>window"
    "</name><deleted>1</deleted><id>0</id><polygon><pt><x>1</x><y>2</y></pt></polygon>"
    "</object><imagesize><nrows>1920</nrows><ncols>2560</ncols></imagesize></annotation>";

// A listening-less socket file, as a program leaves it behind.
void MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

TEST(CheckSaveTarget, RefusesWhatIsNoWritableRegularFileAndTheWriteTouchesNothing) {
  TempDir dir;
  // Short names: a socket's path must fit its address.
  dir.WriteBytes("rw", OwnFile());
  dir.WriteBytes("wo", OwnFile());
  chmod(dir.File("wo").c_str(), 0200);
  for (const char* name : {"r444", "r400", "r000"}) dir.WriteBytes(name, OwnFile());
  chmod(dir.File("r444").c_str(), 0444);
  chmod(dir.File("r400").c_str(), 0400);
  chmod(dir.File("r000").c_str(), 0);
  symlink("r444", dir.File("to-r444").c_str());
  std::filesystem::create_directory(dir.File("folder"));
  dir.WriteBytes("folder/inside", "kept");
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
  symlink("/dev/null", dir.File("to-null").c_str());
  MakeSocket(dir.File("sock"));
  symlink("nowhere", dir.File("dangling").c_str());
  // The leftover of a save that died: a refused save does not clear it away.
  const std::string leftover = dir.WriteBytes(".veld-save-Old123", "partial");
  const struct timespec longAgo[2] = {{0, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, leftover.c_str(), longAgo, 0);

  const struct {
    const char* name;
    const char* reason;  // "" for a target that may be replaced
  } cases[] = {
      {"new.xml", ""},
      {"rw", ""},
      {"wo", ""},
      {"dangling", ""},
      {"r444", "the file is read-only"},
      {"r400", "the file is read-only"},
      {"r000", "the file is read-only"},
      {"to-r444", "the file is read-only"},
      {"folder", "it is a folder, not a file"},
      {"fifo", "it is a named pipe (FIFO), not a regular file"},
      {"to-null", "it is a character device, not a regular file"},
      {"sock", "it is a socket, not a regular file"},
  };
  const std::set<std::string> names = NamesIn(dir.path());
  for (const auto& c : cases) {
    const Status status = CheckSaveTarget(dir.File(c.name));
    EXPECT_EQ(status.reason(), c.reason) << c.name;
    if (status.ok()) continue;
    struct stat before;
    ASSERT_EQ(lstat(dir.File(c.name).c_str(), &before), 0);
    const Status written = WriteAnnotationXml(kPage, dir.File(c.name));
    EXPECT_EQ(written.reason(), c.reason) << c.name;
    struct stat after;
    ASSERT_EQ(lstat(dir.File(c.name).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name << " is still the same file";
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    EXPECT_EQ(NamesIn(dir.path()), names) << c.name << ": nothing made, nothing removed";
  }
  EXPECT_EQ(ReadBytes(dir.File("r444")), OwnFile());
  EXPECT_EQ(ReadBytes(dir.File("folder/inside")), "kept");
}

TEST(IsOwnDialectFile, TellsTheToolsOwnFilesFromAllOthers) {
  TempDir dir;
  std::string deep = "<annotation><imageName>a.jpg</imageName>";
  for (int i = 0; i < kMaxElementNesting + 100; ++i) deep += "<a>";
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(dir.File("folder"));
  ASSERT_TRUE(WriteAnnotationXml(kPage, dir.File("own.xml")).ok());
  symlink("own.xml", dir.File("link.xml").c_str());

  const struct {
    const char* what;
    const char* name;
    std::string bytes;  // written unless the case names a file made above
    bool own;
    bool foreign;  // ReplacesForeignFile
  } cases[] = {
      {"a file the writer wrote", "own.xml", "", true, false},
      {"a link to one", "link.xml", "", true, false},
      {"the own dialect with a declaration, a comment and CR LF line ends", "decl.xml",
       "<?xml version=\"1.0\"?>\r\n<!-- saved -->\r\n<annotation>\r\n<imageName>a.jpg"
       "</imageName>\r\n</annotation>\r\n",
       true, false},
      {"an own file cut short", "cut.xml", "<annotation><imageName>a.jpg</imageN", true, false},
      {"the polygon dialect", "polygon.xml", kPolygonFile, false, true},
      {"an empty file", "empty.xml", "", false, true},
      {"other XML", "drawing.svg", "<svg><g><rect/></g></svg>", false, true},
      {"imageName, but not first", "late.xml",
       "<annotation><imageWidth>1</imageWidth><imageName>a.jpg</imageName></annotation>", false,
       true},
      {"plain text", "notes", "words, not XML", false, true},
      {"a file nested too deep to be read", "deep.xml", deep, false, true},
      {"nothing there", "missing.xml", "", false, false},
      {"a folder", "folder", "", false, false},
      {"a named pipe, never opened", "fifo", "", false, false},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File(c.name);
    if (!std::filesystem::exists(std::filesystem::symlink_status(path)) &&
        std::string(c.name) != "missing.xml") {
      dir.WriteBytes(c.name, c.bytes);
    }
    ::testing::internal::CaptureStdout();
    const bool own = IsOwnDialectFile(path);
    const bool foreign = ReplacesForeignFile(path);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.what << ": prints nothing";
    EXPECT_EQ(own, c.own) << c.what;
    EXPECT_EQ(foreign, c.foreign) << c.what;
  }
}

// What a save asks before it writes, by format and target: a new file of
// the own dialect replaces what is there; a page-content save edits the
// document its regions came from, and asks before it writes over another
// file, or over a change another program made to that document.
TEST(QuestionBeforeSaving, AsksBeforeLosingAFileOrAChangeMadeToIt) {
  TempDir dir;
  const std::string source = dir.WriteBytes(
      "page.xml",
      "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">"
      "<Page imageFilename=\"a.jpg\" imageWidth=\"600\" imageHeight=\"800\">"
      "<TextRegion id=\"r1\"><Coords points=\"1,1 50,1 50,50 1,50\"/></TextRegion>"
      "</Page></PcGts>\n");
  ASSERT_TRUE(WriteAnnotationXml(kPage, dir.File("own.xml")).ok());
  dir.WriteBytes("polygon.xml", kPolygonFile);
  Document document;
  testing::AddPlainPages(document, {{"a.jpg", {600, 800}}, {"b.jpg", {600, 800}}});
  ASSERT_TRUE(LoadAnnotationFile(document, source).status.ok());
  document.AddRegion(1, Region{"paragraph", "", {{1, 1}, {9, 9}}});
  const Format& page = *FormatById("page");
  const Format& own = *FormatById("veld");

  const struct {
    int page;  // 0 was read from page.xml; 1 was marked
    const char* target;
    const Format& format;
    SaveQuestion question;
  } cases[] = {
      {0, "page.xml", page, SaveQuestion::kNone},
      {0, "new.xml", page, SaveQuestion::kNone},
      {0, "own.xml", page, SaveQuestion::kReplacesOtherFile},
      {0, "polygon.xml", page, SaveQuestion::kReplacesOtherFile},
      {1, "page.xml", page, SaveQuestion::kReplacesOtherFile},
      {1, "new.xml", page, SaveQuestion::kNone},
      {0, "page.xml", own, SaveQuestion::kReplacesForeignFile},
      {0, "polygon.xml", own, SaveQuestion::kReplacesForeignFile},
      {0, "own.xml", own, SaveQuestion::kNone},
      {1, "new.xml", own, SaveQuestion::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuestionBeforeSaving(document, c.page, dir.File(c.target), c.format), c.question)
        << "page " << c.page << " as " << c.format.id << " onto " << c.target;
  }

  // Another program changes page.xml: writing there would drop its change.
  dir.WriteBytes("page.xml", "<PcGts><Page/></PcGts>\n");
  EXPECT_EQ(QuestionBeforeSaving(document, 0, source, page),
            SaveQuestion::kOverwritesChangedSource);
  EXPECT_TRUE(OverwritesChangedSource(document, 0, source));
  // Only for the page whose regions came from it, and only for that file.
  EXPECT_FALSE(OverwritesChangedSource(document, 1, source));
  EXPECT_FALSE(OverwritesChangedSource(document, 0, dir.File("own.xml")));
  EXPECT_EQ(QuestionBeforeSaving(document, 0, dir.File("own.xml"), page),
            SaveQuestion::kReplacesOtherFile);

  // Saved onto another file, that file is the page's own: saving there again
  // (Ctrl+S) asks nothing.
  ASSERT_TRUE(SavePage(document, 0, dir.File("saved.xml"), page).ok());
  EXPECT_EQ(QuestionBeforeSaving(document, 0, dir.File("saved.xml"), page), SaveQuestion::kNone);
}

// A page's own file, read or saved by the page, is saved onto again without
// a question as long as it holds what the page last read or wrote there, in
// either format; once another program changes it, the save asks first.
TEST(QuestionBeforeSaving, AsksOnlyAboutChangesAnotherProgramMadeToThePagesFile) {
  const struct {
    const char* format;
    const char* file;
  } cases[] = {{"veld", "own.xml"}, {"page", "page.xml"}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File(c.file);
    ASSERT_TRUE(WriteAnnotationXml(kPage, dir.File("own.xml")).ok());
    dir.WriteBytes("page.xml",
                   "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/"
                   "2019-07-15\"><Page imageFilename=\"a.jpg\" imageWidth=\"600\" "
                   "imageHeight=\"800\"><TextRegion id=\"r1\"><Coords points=\"1,1 50,1 "
                   "50,50 1,50\"/></TextRegion></Page></PcGts>\n");
    Document document;
    testing::AddPlainPage(document, "a.jpg", {600, 800});
    ASSERT_TRUE(LoadAnnotationFile(document, path).status.ok()) << c.format;
    const Format& format = *FormatById(c.format);
    for (int save = 0; save < 3; ++save) {
      document.AddRegion(0, Region{"paragraph", "", {{save, 1}, {9, 9}}});
      EXPECT_EQ(QuestionBeforeSaving(document, 0, path, format), SaveQuestion::kNone)
          << c.format << ", save " << save;
      ASSERT_TRUE(SavePage(document, 0, path, format).ok()) << c.format;
    }
    dir.WriteBytes(c.file, ReadBytes(path) + "\n");
    EXPECT_EQ(QuestionBeforeSaving(document, 0, path, format),
              SaveQuestion::kOverwritesChangedSource)
        << c.format;
    // Gone from disk, it holds nothing to lose.
    std::filesystem::remove(path);
    EXPECT_EQ(QuestionBeforeSaving(document, 0, path, format), SaveQuestion::kNone) << c.format;
  }
}

}  // namespace
}  // namespace veld
