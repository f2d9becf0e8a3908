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

#include "formats/annotation_reader.h"
#include "formats/annotation_writer.h"
#include "commands/save_command.h"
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

}  // namespace
}  // namespace veld
