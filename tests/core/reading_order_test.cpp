// The reading order of a page: in the document through every edit and its
// undo, edited in its own ways (renumbered by clicks, a region put first or
// last, ordered by columns), and read from and written to page-content
// files with its groups nested as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/save_command.h"
#include "formats/format_table.h"
#include "formats/page_reader.h"
#include "model/document.h"
#include "model/reading_order.h"
#include "support/temp_dir.h"
#include "support/xmllint.h"

namespace veld {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::XPathValue;

// The points run clockwise from the top left corner, so points 0 and 2 are opposite corners. With
// the default size, Box(20, 0) spans (20, 0) to (30, 10). The id is left empty.
Region Box(int x, int y, int w = 10, int h = 10) {
  return Region("paragraph", "", {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

// Top level: 0, an ordered group (1, an unordered group (2, 3)), 4.
ReadingOrder Nested() {
  // Groups lie in one flat list with the top level at index 0, and nesting is by index: a member
  // {true, n} stands for groups[n], while {false, n} stands for region n of the page. Only the
  // third group sets its ordered flag here.
  ReadingOrder order;
  order.groups.resize(3);
  order.groups[0].id = "top";
  order.groups[0].members = {{false, 0}, {true, 1}, {false, 4}};
  order.groups[1].id = "g1";
  order.groups[1].members = {{false, 1}, {true, 2}};
  order.groups[2].id = "g2";
  order.groups[2].ordered = false;
  order.groups[2].members = {{false, 2}, {false, 3}};
  return order;
}

// Region i gets its box at x = 10 * i, so the boxes sit side by side in a row. An empty order
// gives a page without a reading order of its own.
Document PageOf(int regions, const ReadingOrder& order) {
  Document document;
  document.AddPage(PageImage{"/p.png", "p.png", cv::Mat(100, 100, CV_8UC3)});
  std::vector<Region> list;
  for (int i = 0; i < regions; ++i) list.push_back(Box(10 * i, 0));
  document.LoadRegions(0, list, AnnotationFile{}, "", order);
  return document;
}

// Each case starts from a freshly loaded nested page and checks the order three times: after the
// edit, after undoing it back to the loaded state, and after redoing it.
TEST(ReadingOrder, FollowsEveryEditAndItsUndo) {
  // The expected orders use the indices valid after the edit. Deleting region 1 turns 2, 3 and 4
  // into 1, 2 and 3; its group stays because it still holds the inner group, so the count remains
  // 3.
  const struct {
    const char* what;
    std::function<void(Document&)> edit;
    std::vector<int> order;  // after the edit
    std::size_t groups;
  } cases[] = {
      {"as loaded", [](Document&) {}, {0, 1, 2, 3, 4}, 3},
      {"a new region at the end of the top level",
       [](Document& d) { d.AddRegion(0, Box(0, 50)); }, {0, 1, 2, 3, 4, 5}, 3},
      {"regions pasted together end the top level in their order",
       [](Document& d) { d.AddRegions(0, {Box(0, 50), Box(20, 50)}); }, {0, 1, 2, 3, 4, 5, 6}, 3},
      {"a region deleted leaves it, those behind move up",
       [](Document& d) { d.EraseRegion(0, 1); }, {0, 1, 2, 3}, 3},
      {"a group emptied goes, and the group it empties",
       [](Document& d) {
         // Erasing from the highest index down keeps the remaining indices valid. With 3 and 2
         // gone the inner group is empty and goes; erasing 1 then empties the outer one. Only the
         // top level is left, holding old regions 0 and 4, now 0 and 1.
         d.EraseRegion(0, 3);
         d.EraseRegion(0, 2);
         d.EraseRegion(0, 1);
       },
       {0, 1}, 1},
      {"regions deleted together leave it as one by one would",
       [](Document& d) { d.EraseRegions(0, {3, 1, 2}); }, {0, 1}, 1},
      {"a retype keeps the order", [](Document& d) { d.RetypeRegion(0, 2, "title"); },
       {0, 1, 2, 3, 4}, 3},
      {"an order set", [](Document& d) {
         d.SetReadingOrder(0, WithSequence(d.page(0).order, {4, 3, 2, 1, 0}));
       }, {4, 3, 2, 1, 0}, 3},
  };
  for (const auto& c : cases) {
    Document document = PageOf(5, Nested());
    // Counted after loading, so that the undo loop below stops at the loaded page and goes no
    // further back.
    const std::size_t steps = document.UndoableSteps();
    c.edit(document);
    EXPECT_EQ(document.RegionsInOrder(0), c.order) << c.what;
    EXPECT_EQ(document.page(0).order.groups.size(), c.groups) << c.what;
    // The case that edits nothing adds no step, so there is nothing to undo or redo for it.
    if (document.UndoableSteps() > steps) {
      EXPECT_TRUE(document.changed(0)) << c.what;
      while (document.UndoableSteps() > steps) document.Undo();
      EXPECT_EQ(document.page(0).order, Nested()) << c.what << ": undone";
      EXPECT_FALSE(document.changed(0)) << c.what;
      // An edit may be several steps, as with three single deletions, so redo runs until it
      // reports that nothing is left.
      while (document.Redo()) {
      }
      EXPECT_EQ(document.RegionsInOrder(0), c.order) << c.what << ": made again";
    }
  }
}

TEST(ReadingOrder, APageWithoutAnOrderOfItsOwnIsReadInItsRegionsOrder) {
  Document document = PageOf(3, {});
  EXPECT_EQ(document.RegionsInOrder(0), (std::vector<int>{0, 1, 2}));
  // One region added and one erased leave three regions again. The order must stay empty through
  // both edits rather than be filled in by them.
  document.AddRegion(0, Box(0, 50));
  document.EraseRegion(0, 0);
  EXPECT_TRUE(document.page(0).order.empty());
  EXPECT_EQ(document.RegionsInOrder(0), (std::vector<int>{0, 1, 2}));
  document.SetReadingOrder(0, WithSequence(document.page(0).order, {2, 0, 1}));
  EXPECT_EQ(document.RegionsInOrder(0), (std::vector<int>{2, 0, 1}));
  // Moved to another page: it leaves this page's order and ends the other's.
  document.AddPage(PageImage{"/q.png", "q.png", cv::Mat(100, 100, CV_8UC3)});
  // Region 2 led the order {2, 0, 1}; without it, {0, 1} remains. One undo must bring back both
  // the region and its place at the front.
  document.MoveRegion(0, 2, 1, Box(1, 1));
  EXPECT_EQ(document.RegionsInOrder(0), (std::vector<int>{0, 1}));
  document.Undo();
  EXPECT_EQ(document.RegionsInOrder(0), (std::vector<int>{2, 0, 1}));
}

TEST(ReadingOrder, TheOrderEdits) {
  const std::vector<int> sequence = {0, 1, 2, 3, 4, 5};
  // Renumbering takes the clicked regions out and puts them back in click order where the first
  // one stood. For clicks 2, 5, 0 the rest is 1, 3, 4; of these only 1 was ahead of region 2,
  // which gives 1, 2, 5, 0, 3, 4.
  const struct {
    const char* what;
    std::vector<int> result;
    std::vector<int> expected;
  } cases[] = {
      {"clicks from the first clicked on", RenumberedFrom(sequence, {2, 5, 0}), {1, 2, 5, 0, 3, 4}},
      {"one click changes nothing", RenumberedFrom(sequence, {3}), sequence},
      {"a region clicked twice counts once", RenumberedFrom(sequence, {4, 1, 4, 0}),
       {2, 3, 4, 1, 0, 5}},
      {"put first", MovedToEnd(sequence, 3, true), {3, 0, 1, 2, 4, 5}},
      {"put last", MovedToEnd(sequence, 1, false), {0, 2, 3, 4, 5, 1}},
      // Two columns with a heading over the left one: left column top to
      // bottom, then the right one.
      {"columns, then top to bottom",
       AutomaticOrder({{500, 100, 300, 50},
                       {10, 300, 300, 50},
                       {10, 10, 250, 40},
                       {500, 10, 300, 50},
                       {20, 200, 280, 50}}),
       {2, 4, 1, 3, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // A sequence put into nested groups keeps each place's group.
  const ReadingOrder placed = WithSequence(Nested(), {4, 3, 2, 1, 0});
  // The places are filled in walking order: 4 goes to the top level, 3 to the outer group, 2 and 1
  // to the inner one, and 0 to the end of the top level.
  EXPECT_EQ(placed.groups[2].members, (std::vector<ReadingOrderMember>{{false, 2}, {false, 1}}));
  EXPECT_EQ(RegionsInReadingOrder(placed, 5), (std::vector<int>{4, 3, 2, 1, 0}));
}

TEST(ReadingOrder, GroupsNestedDeepAreWalkedAndEmptiedWithoutRecursion) {
  constexpr int kDepth = 200000;
  ReadingOrder order;
  order.groups.resize(kDepth);
  // Each group holds just the next one, a chain in which one call per level could exhaust the
  // stack.
  for (int i = 0; i + 1 < kDepth; ++i) order.groups[i].members = {{true, i + 1}};
  order.groups[kDepth - 1].members = {{false, 0}};
  // Region 1 sits directly in the top level, so that level still has a member once the chain is
  // gone.
  order.groups[0].members.push_back({false, 1});
  EXPECT_EQ(RegionsInReadingOrder(order, 2), (std::vector<int>{0, 1}));
  // Removing the only region at the bottom empties every nested group in turn. Region 1 then moves
  // up to index 0, which is the single member expected below.
  RemoveFromReadingOrder(&order, 0);
  ASSERT_EQ(order.groups.size(), 1u);
  EXPECT_EQ(order.groups[0].members, (std::vector<ReadingOrderMember>{{false, 0}}));
}

std::string Fixture(const std::string& name) {
  return std::string(VELD_TEST_DATA_DIR) + "/page-versions/" + name;
}

TEST(ReadingOrder, ReadFromAndWrittenToPageFilesWithItsGroups) {
  if (!testing::HaveXmllint()) GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
  // Unordered top level: an ordered group (r1, r2), then r3; r4 in none.
  const ReadOutcome read = ReadAnnotationXml(Fixture("v2018-07-15.xml"));
  ASSERT_EQ(read.result, ReadResult::kRead) << read.reason;
  const ReadingOrder& order = read.annotation.readingOrder;
  ASSERT_EQ(order.groups.size(), 2u);
  EXPECT_FALSE(order.groups[0].ordered);
  EXPECT_EQ(order.groups[1].id, "o1");
  // The page has four regions but the walk yields three: the one at index 3 is in no group and is
  // left out.
  EXPECT_EQ(RegionsInReadingOrder(order, 4), (std::vector<int>{0, 1, 2}));

  Document document;
  document.AddPage(PageImage{"/v2018.png", "v2018.png", cv::Mat(1400, 1000, CV_8UC3)});
  document.LoadRegions(0, read.annotation.regions, AnnotationFile{}, "", order);
  TempDir dir;
  // Each call writes the document as it stands at that moment, under its own file name, so earlier
  // results stay available for comparison. The time is fixed to keep the output independent of the
  // clock.
  const auto save = [&](const std::string& name) {
    const std::string path = dir.File(name);
    FormatOptions options;
    options.now = "2030-01-01T00:00:00";
    const Status status = FormatById("page")->write(AnnotationOfPage(document.page(0)), path,
                                                     options);
    EXPECT_TRUE(status.ok()) << status.reason();
    return path;
  };
  // Unedited: the file's bytes.
  EXPECT_EQ(ReadBytes(save("same.xml")), ReadBytes(Fixture("v2018-07-15.xml")));

  // A new region goes at the end of the top level, as a reference added there.
  document.AddRegion(0, Box(600, 800, 100, 100));
  const std::string grown = save("grown.xml");
  // The last child of the top-level group must refer to the id of the last text region. Matching
  // by local-name() makes the query work whatever namespace the file declares.
  EXPECT_EQ(XPathValue(grown, "string(//*[local-name()='ReadingOrder']/*/*[last()]/@regionRef)"),
            XPathValue(grown, "string(//*[local-name()='TextRegion'][last()]/@id)"));
  const std::string before = ReadBytes(Fixture("v2018-07-15.xml"));
  const std::string after = ReadBytes(grown);
  // Looks for the first 60 bytes from the Layers element on, unchanged, anywhere in the new file,
  // since the added region shifts offsets. The fixture must contain that element, or substr
  // throws.
  EXPECT_NE(after.find(before.substr(before.find("<Layers>"), 60)), std::string::npos)
      << "the rest stays as it was";

  // Renumbered: read back in the new order, the groups as they were.
  document.SetReadingOrder(
      0, WithSequence(document.page(0).order,
                      RenumberedFrom(document.RegionsInOrder(0), {4, 2, 1})));
  // Taken from the document before saving, so the file read back is compared with what the
  // document itself reports.
  const std::vector<int> wanted = document.RegionsInOrder(0);
  const ReadOutcome back = ReadAnnotationXml(save("renumbered.xml"));
  ASSERT_EQ(back.result, ReadResult::kRead) << back.reason;
  EXPECT_EQ(RegionsInReadingOrder(back.annotation.readingOrder, 5), wanted);
  EXPECT_EQ(back.annotation.readingOrder.groups.size(), 2u);
  EXPECT_EQ(back.annotation.readingOrder.groups[1].id, "o1");
}

// An id names the region of that value, an id two regions share the first
// of them, an id no region has none; a reference in an id is its character.
TEST(ReadingOrder, AnIdNamesTheFirstRegionOfItsValue) {
  // The references resolve in index order: "s" is region 1, "none" is dropped, "r" is region 0
  // although region 2 shares the id, and "t&#49;" and "&#116;1" both decode to "t1", which is
  // region 3. Hence 1, 0, 3.
  const std::string bytes =
      "<PcGts><Page><ReadingOrder><OrderedGroup id=\"g\">"
      "<RegionRefIndexed index=\"0\" regionRef=\"s\"/><RegionRefIndexed index=\"1\" "
      "regionRef=\"none\"/><RegionRefIndexed index=\"2\" regionRef=\"r\"/>"
      "<RegionRefIndexed index=\"3\" regionRef=\"t&#49;\"/></OrderedGroup></ReadingOrder>"
      "<TextRegion id=\"r\"/><TextRegion id=\"s\"/><TextRegion id=\"r\"/>"
      "<TextRegion id=\"&#116;1\"/></Page></PcGts>";
  const ReadOutcome read = ReadPageXml(bytes, "/pages/a.xml");
  ASSERT_EQ(read.result, ReadResult::kRead) << read.reason;
  EXPECT_EQ(RegionsInReadingOrder(read.annotation.readingOrder, 4), (std::vector<int>{1, 0, 3}));
}

TEST(ReadingOrder, TheOwnDialectWritesItsRegionsInReadingOrder) {
  Document document = PageOf(3, {});
  // The distinct type makes region 2 recognisable once it has been written first.
  document.RetypeRegion(0, 2, "title");
  document.SetReadingOrder(0, WithSequence({}, {2, 0, 1}));
  TempDir dir;
  const std::string path = dir.File("own.xml");
  ASSERT_TRUE(FormatById("veld")->write(AnnotationOfPage(document.page(0)), path, {}).ok());
  const ReadOutcome back = ReadAnnotationXml(path);
  ASSERT_EQ(back.result, ReadResult::kRead) << back.reason;
  // The size must hold before the first region is indexed. That region should be the document's
  // region 2, in both type and points, because the order set above starts with it.
  ASSERT_EQ(back.annotation.regions.size(), 3u);
  EXPECT_EQ(back.annotation.regions[0].regionType, "title");
  EXPECT_EQ(back.annotation.regions[0].regionPoints, document.page(0).regions[2].regionPoints);
}

}  // namespace
}  // namespace veld
