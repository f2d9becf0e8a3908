// The formats of detection training: the categories regions fall in (every
// kind, DocLayNet's eleven, a class list), Pascal VOC read and written, and
// YOLO labels written and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "formats/coco_categories.h"
#include "formats/format_table.h"
#include "formats/voc_reader.h"
#include "formats/voc_writer.h"
#include "formats/yolo_writer.h"
#include "model/doclaynet_types.h"
#include "model/region_types.h"
#include "support/temp_dir.h"

namespace veld {
namespace {

using testing::TempDir;

// Keeps the order of the set, so the tests below can check the order of the categories as well as
// their names.
std::vector<std::string> Names(const CategorySet& set) {
  std::vector<std::string> names;
  for (const CocoCategory& category : set.categories()) names.push_back(category.name);
  return names;
}

// The first 23 ids belong to the fixed kinds and are the same whatever kinds a corpus brings. Only
// further kinds get ids that depend on the corpus, from 24 on.
TEST(CategorySet, EveryKindHasOneCategoryNumberedAlikeForEveryCorpus) {
  // "paragraph" is one of the fixed kinds, so naming it here must not add a second category. The
  // other three are new.
  const CategorySet one = CategorySet::OfKinds({"credit", "paragraph", "MainZone", "car"});
  const CategorySet other = CategorySet::OfKinds({"window"});
  for (const CategorySet* set : {&one, &other}) {
    for (const RegionTypeEntry& type : kRegionTypes) {
      EXPECT_EQ(set->IdOf(type.typeName), type.number) << type.typeName;
    }
    // The id follows from the position in kFileRegionKinds, entry 0 being 18, so reordering that
    // table would change the ids in files written from it.
    for (int i = 0; i < kFileRegionKindCount; ++i) {
      EXPECT_EQ(set->IdOf(kFileRegionKinds[i].typeName), 18 + i) << kFileRegionKinds[i].typeName;
    }
    // A region with an empty type counts as "unknown" rather than as having no category.
    EXPECT_EQ(set->IdOf(""), set->IdOf("unknown"));
  }
  // The others after them, in the order they first come.
  const std::vector<std::string> names = Names(one);
  // 23 fixed kinds and three new ones: credit, MainZone and car. The first new one is at index 23
  // and so has id 24.
  ASSERT_EQ(names.size(), 26u);
  EXPECT_EQ(std::vector<std::string>(names.begin() + 23, names.end()),
            (std::vector<std::string>{"credit", "MainZone", "car"}));
  EXPECT_EQ(one.IdOf("credit"), 24);
  // 0 means that the set has no such category. The same name is 24 in the other set, so ids past
  // 23 hold only within their own set.
  EXPECT_EQ(other.IdOf("credit"), 0);
  // Taken later, a kind gets the next id once; a fixed set takes none.
  CategorySet open = CategorySet::OfKinds({"credit"});
  // The set holds 23 fixed kinds and credit as 24, so car becomes 25. Asking again for either
  // gives the id it already has.
  EXPECT_EQ(open.Take("car"), 25);
  EXPECT_EQ(open.Take("credit"), 24);
  EXPECT_EQ(open.Take("car"), 25);
  // Bytes that are not UTF-8 get 0 and leave the set as it was, hence the size of 25 below. The
  // escape ends at \xff because g is not a hex digit.
  EXPECT_EQ(open.Take("para\xffgraph"), 0);
  EXPECT_EQ(open.categories().size(), 25u);
  CategorySet fixed = CategorySet::DocLayNet();
  EXPECT_EQ(fixed.Take("car"), 0);
  EXPECT_EQ(fixed.categories().size(), 11u);
  // Ids run from 1 without gaps in the order of the categories. Other tests here rely on it when
  // they look a category up at index id - 1.
  for (std::size_t i = 0; i < one.categories().size(); ++i) {
    EXPECT_EQ(one.categories()[i].id, static_cast<int>(i) + 1);
  }
  // A name that is not UTF-8 can be no category's.
  EXPECT_EQ(CategorySet::OfKinds({"para\xffgraph"}).categories().size(), 23u);
}

// Many region types fall into few classes, and some into none: separator, noise, unknown, custom
// and MainZone have no class.
TEST(CategorySet, DocLayNetHasItsElevenClassesInItsOrderAndOneMapping) {
  const CategorySet set = CategorySet::DocLayNet();
  EXPECT_EQ(Names(set), (std::vector<std::string>{"Caption", "Footnote", "Formula", "List-item",
                                                  "Page-footer", "Page-header", "Picture",
                                                  "Section-header", "Table", "Text", "Title"}));
  const struct {
    const char* type;
    const char* category;  // "" for none
  } cases[] = {
      {"paragraph", "Text"},      {"pageheader", "Page-header"}, {"title", "Title"},
      {"subtitle", "Section-header"}, {"pagefooter", "Page-footer"}, {"footnote", "Footnote"},
      {"pagenumber", "Page-footer"}, {"textonmargin", "Text"},  {"caption", "Caption"},
      {"image", "Picture"},       {"linedrawing", "Picture"},    {"graphic", "Picture"},
      {"table", "Table"},         {"chart", "Picture"},          {"maths", "Formula"},
      {"music", "Picture"},       {"chem", "Picture"},           {"separator", ""},
      {"noise", ""},              {"unknown", ""},               {"custom", ""},
      {"advert", "Picture"},      {"map", "Picture"},            {"credit", "Text"},
      {"endnote", "Footnote"},    {"list-label", "List-item"},   {"TOC-entry", "List-item"},
      {"list-item", "List-item"}, {"Section-header", "Section-header"}, {"MainZone", ""},
  };
  for (const auto& c : cases) {
    const int id = set.IdOf(c.type);
    // An id of 0 has to be caught before indexing, since id - 1 would be out of range. "paragraph"
    // gives Text, the tenth name, so id 10 and index 9.
    EXPECT_EQ(id == 0 ? std::string() : set.categories()[id - 1].name, c.category) << c.type;
  }
  // A class chosen in the type dialog gives a type that is of that class.
  for (const DocLayNetClass& entry : kDocLayNetClasses) {
    EXPECT_EQ(set.IdOf(entry.typeName), entry.id) << entry.name;
  }
}

// Blank lines and blanks around a name are passed over, while a repeated name, bad UTF-8 or a list
// without a single name refuses the whole text.
TEST(CategorySet, AClassListIsReadInItsOrderOrRefusedNamingTheLine) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;  // empty: refused
    const char* reason;
  } cases[] = {
      {"lines", "paragraph\ntitle\n", {"paragraph", "title"}, ""},
      {"CR LF, blanks and no last line end", " paragraph \r\ntitle", {"paragraph", "title"}, ""},
      {"a blank line between", "paragraph\n\ntitle\n", {"paragraph", "title"}, ""},
      {"a name twice", "paragraph\ntitle\nparagraph\n", {}, "line 3 names \"paragraph\""},
      {"no name", "", {}, "no class"},
      {"blanks only", " \n\r\n", {}, "no class"},
      {"not UTF-8", "ok\npara\xffgraph\n", {}, "line 2 is not well-formed UTF-8"},
  };
  for (const auto& c : cases) {
    CategorySet set;
    const Status status = CategorySet::FromClassList(c.text, &set);
    // An empty list of names marks a case that must be refused. Its set is not looked at, so the
    // loop goes on before the lookups below.
    if (c.names.empty()) {
      EXPECT_FALSE(status.ok()) << c.what;
      EXPECT_NE(status.reason().find(c.reason), std::string::npos) << c.what << ": "
                                                                    << status.reason();
      continue;
    }
    ASSERT_TRUE(status.ok()) << c.what << ": " << status.reason();
    EXPECT_EQ(Names(set), c.names) << c.what;
    // Title is the second name in each accepted text, also where a blank line stands before it, so
    // blank lines use up no id.
    EXPECT_EQ(set.IdOf("title"), 2) << c.what;
    // Caption is a fixed kind elsewhere, but a class list holds its own names alone.
    EXPECT_EQ(set.IdOf("caption"), 0) << c.what;
  }
}

// Both dialects have the root "annotation" and may begin with the same file name and folder. The
// cases differ in what follows: "size" and "bndbox" for VOC, "imagesize" and "polygon" for the
// other, in varying order.
TEST(Voc, ToldFromThePolygonDialectByContentWhateverTheOrder) {
  const struct {
    const char* what;
    std::string bytes;
    const char* format;
  } cases[] = {
      {"VOC, folder first",
       "<annotation><folder>f</folder><filename>a.jpg</filename><size><width>10</width>"
       "<height>10</height></size><object><name>dog</name><bndbox><xmin>1</xmin><ymin>1</ymin>"
       "<xmax>5</xmax><ymax>5</ymax></bndbox></object></annotation>",
       "voc"},
      {"VOC, file name first",
       "<annotation>\n<filename>a.jpg</filename>\n<folder>f</folder>\n<size><width>10</width>"
       "<height>10</height></size></annotation>",
       "voc"},
      {"VOC, objects before the size",
       "<annotation><filename>a.jpg</filename><object><name>x</name><bndbox><xmin>1</xmin>"
       "<ymin>1</ymin><xmax>5</xmax><ymax>5</ymax></bndbox></object><size><width>10</width>"
       "<height>10</height></size></annotation>",
       "voc"},
      {"polygon dialect, file name first",
       "<annotation><filename>a.jpg</filename><folder>f</folder><object><name>car</name>"
       "<deleted>0</deleted><polygon><pt><x>1</x><y>1</y></pt><pt><x>5</x><y>5</y></pt>"
       "</polygon></object><imagesize><nrows>10</nrows><ncols>10</ncols></imagesize>"
       "</annotation>",
       "polygon"},
      {"polygon dialect without objects",
       "<annotation><filename>a.jpg</filename><folder>f</folder><imagesize><nrows>10</nrows>"
       "<ncols>10</ncols></imagesize></annotation>",
       "polygon"},
      {"own dialect",
       "<annotation><imageName>a.jpg</imageName><imageWidth>10</imageWidth>"
       "<imageHeight>10</imageHeight></annotation>",
       "veld"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // Each case uses the same file name, so the name cannot give the format away.
    const std::string path = dir.WriteBytes("file.xml", c.bytes);
    EXPECT_EQ(FormatOfFile(path), c.format) << c.what;
    const ReadOutcome read = ReadAnnotationXml(path);
    // The quick look at a file and the full read must agree on its format.
    EXPECT_EQ(read.format, c.format) << c.what << ": " << read.reason;
    if (std::string(c.format) == "voc") {
      EXPECT_EQ(read.annotation.imageName, "a.jpg") << c.what;
      EXPECT_EQ(read.annotation.imageWidth, "10") << c.what;
    }
  }
}

// The box under test is in the second object, after a good one. A refusal must therefore name
// object 2, and when the file is read the box is regions[1].
std::string VocWithBox(const std::string& bounds) {
  return "<annotation><filename>a.jpg</filename><size><width>100</width><height>100</height>"
         "</size><object><name>ok</name><bndbox><xmin>1</xmin><ymin>1</ymin><xmax>5</xmax>"
         "<ymax>5</ymax></bndbox></object><object><name>dog</name><bndbox>" +
         bounds + "</bndbox></object></annotation>";
}

// One bad box refuses the whole file, though the first object is good. Objects are counted from 1
// in the reason, and a box whose two bounds are equal is already empty.
TEST(Voc, ABadBoxIsRefusedNamingItsObjectAndWhy) {
  const struct {
    const char* what;
    std::string bounds;
    const char* reason;
  } cases[] = {
      {"xmax at xmin", "<xmin>5</xmin><ymin>1</ymin><xmax>5</xmax><ymax>9</ymax>",
       "object 2 \"dog\": its box is empty (xmax 5 is not past xmin 5)"},
      {"xmax before xmin", "<xmin>9</xmin><ymin>1</ymin><xmax>5</xmax><ymax>9</ymax>",
       "(xmax 5 is not past xmin 9)"},
      {"ymax before ymin", "<xmin>1</xmin><ymin>9</ymin><xmax>5</xmax><ymax>2</ymax>",
       "(ymax 2 is not past ymin 9)"},
      {"no ymax", "<xmin>1</xmin><ymin>1</ymin><xmax>5</xmax>", "object 2 \"dog\" has no ymax"},
      {"no number", "<xmin>1</xmin><ymin>1</ymin><xmax>five</xmax><ymax>9</ymax>",
       "object 2 \"dog\": its xmax"},
  };
  for (const auto& c : cases) {
    const ReadOutcome read = ReadVocXml(VocWithBox(c.bounds));
    EXPECT_EQ(read.result, ReadResult::kRefused) << c.what;
    EXPECT_NE(read.reason.find(c.reason), std::string::npos) << c.what << ": " << read.reason;
  }
  // Fractions, as some tools write them, are taken as ParseCoordinate takes them.
  const ReadOutcome read =
      ReadVocXml(VocWithBox("<xmin>1.0</xmin><ymin>2.5</ymin><xmax>30.9</xmax><ymax>40</ymax>"));
  ASSERT_EQ(read.result, ReadResult::kRead) << read.reason;
  // Fractions are cut off, 2.5 to 2 and 30.9 to 30. The box becomes four corners, from the top
  // left by way of the top right.
  EXPECT_EQ(read.annotation.regions[1].regionPoints,
            (std::vector<cv::Point>{{1, 2}, {30, 2}, {30, 40}, {1, 40}}));
}

// An image of 200 x 100 with one region for each edge case: a plain box, a flat line, a triangle,
// a title reaching past the right and bottom edges, and a caption wholly to the right of the
// image. The "&" in the name makes the XML writer escape it.
ImageAnnotation Sample() {
  ImageAnnotation annotation;
  annotation.imageName = "page & 1.jpg";
  annotation.imageWidth = "200";
  annotation.imageHeight = "100";
  annotation.regions = {
      Region("paragraph", "0", {{10, 10}, {110, 10}, {110, 40}, {10, 40}}),
      Region("separator", "1", {{10, 50}, {190, 50}}),
      Region("graphic", "2", {{120, 20}, {180, 30}, {150, 90}}),
      Region("title", "3", {{150, 60}, {260, 60}, {260, 120}, {150, 120}}),
      Region("caption", "4", {{300, 10}, {320, 10}, {320, 20}, {300, 20}}),
  };
  return annotation;
}

TEST(Voc, WrittenAndReadBackAsTheRegionsBoxes) {
  const ImageAnnotation annotation = Sample();
  std::string text;
  ASSERT_TRUE(BuildVocXml(annotation, &text).ok());
  ASSERT_TRUE(IsVocXml(text));
  const ReadOutcome read = ReadVocXml(text);
  ASSERT_EQ(read.result, ReadResult::kRead) << read.reason;
  EXPECT_EQ(read.annotation.imageName, annotation.imageName);
  EXPECT_EQ(read.annotation.imageWidth, "200");
  EXPECT_EQ(read.annotation.imageHeight, "100");
  // Bounding boxes, not cut to the image: the title keeps its 110 x 60 and the caption its place
  // at x 300. The separator is flat, yet gets a height of 1, because the reader refuses a box
  // whose ymax is not past its ymin.
  const std::vector<cv::Rect> boxes = {
      {10, 10, 100, 30}, {10, 50, 180, 1}, {120, 20, 60, 70}, {150, 60, 110, 60}, {300, 10, 20, 10}};
  ASSERT_EQ(read.annotation.regions.size(), boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Region& region = read.annotation.regions[i];
    EXPECT_EQ(region.regionType, annotation.regions[i].regionType);
    const cv::Rect& b = boxes[i];
    EXPECT_EQ(region.regionPoints, (std::vector<cv::Point>{{b.x, b.y},
                                                           {b.x + b.width, b.y},
                                                           {b.x + b.width, b.y + b.height},
                                                           {b.x, b.y + b.height}}))
        << i;
  }
  // A box read from VOC is written as it was read.
  std::string again;
  // Writing must settle after one round: the separator, now 1 high, must not grow again.
  ASSERT_TRUE(BuildVocXml(read.annotation, &again).ok());
  EXPECT_EQ(again, text);
}

TEST(Yolo, LabelsWrittenAndReadBack) {
  const ImageAnnotation annotation = Sample();
  // No kinds of its own, so the set holds just the 23 fixed ones.
  const CategorySet set = CategorySet::OfKinds({});
  std::string text;
  CocoRegionCounts counts;
  ASSERT_TRUE(BuildYoloLabels(annotation, set, &text, &counts).ok());
  EXPECT_EQ(counts.clipped, 1);  // the title, cut to the image
  EXPECT_EQ(counts.outside, 1);  // the caption, right of it
  EXPECT_EQ(YoloLabelFileName(annotation), "page & 1.txt");
  // Read back as a trainer reads it: the boxes in pixels again.
  const struct {
    // Counted from 0, so one less than the category id: the separator is 18 in the set and 17
    // here.
    int classIndex;
    // Unlike in VOC, the separator keeps its height of 0, and the title is cut to the image: 200 -
    // 150 = 50 wide and 100 - 60 = 40 high.
    cv::Rect box;
  } expected[] = {{0, {10, 10, 100, 30}},
                  {17, {10, 50, 180, 0}},
                  {11, {120, 20, 60, 70}},
                  {2, {150, 60, 50, 40}}};
  std::istringstream lines(text);
  std::string line;
  std::size_t i = 0;
  for (; std::getline(lines, line); ++i) {
    // Stops before a surplus line would index past the end of the expected boxes.
    ASSERT_LT(i, std::size(expected)) << line;
    int classIndex = -1;
    double cx = 0, cy = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %lf %lf %lf %lf", &classIndex, &cx, &cy, &w, &h), 5);
    EXPECT_EQ(classIndex, expected[i].classIndex) << line;
    const cv::Rect& b = expected[i].box;
    // A line holds the centre and size as fractions of the image. For the paragraph cx is 60 / 200
    // = 0.3 and w is 0.5, so its left side is (0.3 - 0.25) * 200 = 10.
    EXPECT_NEAR((cx - w / 2) * 200, b.x, 1e-3) << line;
    EXPECT_NEAR((cy - h / 2) * 100, b.y, 1e-3) << line;
    EXPECT_NEAR(w * 200, b.width, 1e-3) << line;
    EXPECT_NEAR(h * 100, b.height, 1e-3) << line;
    // Line i matches region i only because the one region left out, the caption, is the last. A
    // region skipped earlier in the sample would shift them.
    EXPECT_EQ(set.categories()[classIndex].name, annotation.regions[i].regionType);
  }
  // Catches missing lines, which the loop alone would let pass.
  EXPECT_EQ(i, std::size(expected));
  // With a class list, the regions of other kinds are left out and counted.
  CategorySet listed;
  ASSERT_TRUE(CategorySet::FromClassList("graphic\nparagraph\n", &listed).ok());
  ASSERT_TRUE(BuildYoloLabels(annotation, listed, &text, &counts).ok());
  // Lines keep the order of the regions, while the numbers come from the list: the paragraph comes
  // first with index 1, then the graphic with 0. The text is replaced and not added to, or it
  // would still begin with the earlier "0 ".
  EXPECT_EQ(text.substr(0, 2), "1 ");
  EXPECT_EQ(text.substr(text.find('\n') + 1, 2), "0 ");
  // The caption lies outside the image too, but is counted here by its kind.
  EXPECT_EQ(counts.kindsLeftOut,
            (std::map<std::string, int>{{"caption", 1}, {"separator", 1}, {"title", 1}}));
  EXPECT_EQ(DescribeKindsLeftOut(counts.kindsLeftOut), "1 caption, 1 separator, 1 title");
  // The order of the list is kept, not sorted, since a name's place in it is the index used in the
  // labels.
  EXPECT_EQ(YoloClassList(listed), "graphic\nparagraph\n");
}

}  // namespace
}  // namespace veld
