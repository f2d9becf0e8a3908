// Saving onto a disk that refuses: a file system that is full, or mounted
// read-only (as root, permission bits stop no write; a read-only mount does).
// Each runs on a small tmpfs of its own, which only root can mount; elsewhere
// the tests skip and say so.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "formats/annotation_writer.h"
#include "support/sample_annotations.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::NamesIn;

using testing::WithRegions;

class SmallDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount the small file system this needs";
    if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
    // An annotation file saved before, which a failed save must leave whole.
    ASSERT_TRUE(WriteAnnotationXml(WithRegions(3), File("page.xml")).ok());
    old_ = testing::ReadBytes(File("page.xml"));
    ASSERT_FALSE(old_.empty());
  }
  void TearDown() override {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

  // Fills the file system to its last byte.
  void Fill() {
    std::FILE* filler = std::fopen(File("filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
    std::FILE* probe = std::fopen(File("probe").c_str(), "wb");
    ASSERT_NE(probe, nullptr);
    const bool took = std::fputc('x', probe) != EOF && std::fflush(probe) == 0;
    std::fclose(probe);
    ASSERT_FALSE(took) << "the file system still takes bytes";
  }

  testing::TempDir dir_;
  bool mounted_ = false;
  std::string old_;
};

TEST_F(SmallDiskTest, AFullDiskIsReportedAndTheOldFileKeptWhole) {
  Fill();
  const std::set<std::string> before = NamesIn(dir_.path());
  // Both a save that needs more room than there is and one that needs less
  // than the old file took fail on a disk without a free byte.
  for (int regions : {1000, 1}) {
    const Status status = WriteAnnotationXml(WithRegions(regions), File("page.xml"));
    EXPECT_FALSE(status.ok()) << regions << " regions";
    EXPECT_NE(status.reason().find("No space left on device"), std::string::npos)
        << status.reason();
    EXPECT_EQ(testing::ReadBytes(File("page.xml")), old_) << regions << " regions";
    EXPECT_EQ(NamesIn(dir_.path()), before) << "no temporary file is left";
  }
  // With room again, the same save goes through.
  std::filesystem::remove(File("filler"));
  std::filesystem::remove(File("probe"));
  EXPECT_TRUE(WriteAnnotationXml(WithRegions(100), File("page.xml")).ok());
  EXPECT_NE(testing::ReadBytes(File("page.xml")), old_);
}

TEST_F(SmallDiskTest, AReadOnlyFileSystemIsReportedAndTheOldFileKept) {
  ASSERT_EQ(mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0)
      << std::strerror(errno);
  for (const std::string name : {"page.xml", "new.xml"}) {
    const Status status = WriteAnnotationXml(WithRegions(10), File(name));
    EXPECT_FALSE(status.ok()) << name;
    EXPECT_NE(status.reason().find("Read-only file system"), std::string::npos)
        << status.reason();
  }
  EXPECT_EQ(testing::ReadBytes(File("page.xml")), old_);
  EXPECT_EQ(NamesIn(dir_.path()), std::set<std::string>{"page.xml"});
}

}  // namespace
}  // namespace veld
