#include "toolkit/file_dialog.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace veld {
namespace {

TEST(NameFiltersFromFilterString, KeepsTheEntriesInOrder) {
  // Each entry's text, then the patterns Qt filters by in parentheses; the
  // dialog shows the text alone.
  const struct {
    QString filter;
    QStringList expected;
  } cases[] = {
      {"jpeg(*.jpg)|*.jpg|All files(*.*)|*.*||", {"jpeg(*.jpg) (*.jpg)", "All files(*.*) (*)"}},
      {"MyType Files (*.xml)|*.xml|All Files (*.*)|*.*||",
       {"MyType Files (*.xml) (*.xml)", "All Files (*.*) (*)"}},
      {"Pictures|*.png;*.jpeg|", {"Pictures (*.png *.jpeg)"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameFiltersFromFilterString(c.filter), c.expected) << c.filter.toStdString();
  }
}

// Which entry the user left chosen decides the format a save writes: the
// entries that share a pattern must still be told apart by the text shown.
TEST(NameFilterPosition, FindsTheEntryByItsWholeFilterOrByItsTextShown) {
  const QStringList save = NameFiltersFromFilterString(
      "MyType Files (*.xml)|*.xml|All Files (*.*)|*.*|PAGE XML (*.xml)|*.xml||");
  const QStringList open = NameFiltersFromFilterString("jpeg(*.jpg)|*.jpg|All files(*.*)|*.*||");
  const struct {
    const QStringList& filters;
    QString selected;
    int position;
  } cases[] = {
      {save, "PAGE XML (*.xml)", 2},
      {save, "PAGE XML (*.xml) (*.xml)", 2},
      {save, "MyType Files (*.xml)", 0},
      {save, "All Files (*.*)", 1},
      {save, "All Files (*)", -1},  // near miss: a text that is not shown
      {save, "PAGE XML", -1},
      {save, "", -1},
      {open, "jpeg(*.jpg)", 0},
      {open, "All files(*.*) (*)", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameFilterPosition(c.filters, c.selected), c.position) << c.selected.toStdString();
  }
}

TEST(WithDefaultExtension, CompletesOnlyANewNameWithoutADot) {
  testing::TempDir dir;
  dir.WriteBytes("myfile", "x");
  dir.WriteBytes("page.jpg", "x");
  std::filesystem::create_directory(dir.File("v1.2"));
  std::filesystem::create_directory(dir.File("folder"));
  std::filesystem::create_symlink("nowhere", dir.File("dangling"));
  const auto in = [&](const char* name) { return QString::fromStdString(dir.File(name)); };
  const struct {
    QString typed;
    QString extension;
    QString taken;
  } cases[] = {
      {in("a-regions"), "xml", in("a-regions.xml")},  // a new name
      {in("myfile"), "jpg", in("myfile")},            // exists as typed
      {in("page"), "jpg", in("page.jpg")},            // page.jpg is meant
      {in("page.jpg"), "jpg", in("page.jpg")},
      {in("notes.txt"), "xml", in("notes.txt")},      // a dot: the extension typed
      {in(".hidden"), "xml", in(".hidden")},
      {in("v1.2/page"), "xml", in("v1.2/page.xml")},  // a dot in a folder name only
      {in("folder"), "xml", in("folder")},
      {in("dangling"), "xml", in("dangling")},        // a link, though it points nowhere
      {in("a-regions"), "", in("a-regions")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithDefaultExtension(c.typed, c.extension), c.taken) << c.typed.toStdString();
  }
}

}  // namespace
}  // namespace veld
