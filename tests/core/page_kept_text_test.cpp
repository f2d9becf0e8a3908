// A page-content file saved keeps its own text: unedited, the same bytes;
// edited, the bytes of what was edited change and nothing else (its line
// ends, its references to entities, its carriage returns in texts). And the
// reading order of a region deleted goes in one walk, however deep its groups
// nest.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "formats/format_table.h"
#include "formats/page_writer.h"
#include "support/temp_dir.h"
#include "support/xmllint.h"

namespace veld {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t npos = std::string::npos;

std::string Saved(const ImageAnnotation& annotation) {
  PageWriteOptions options;
  options.now = "2030-01-01T00:00:00";
  std::string text;
  const Status built = BuildPageXml(annotation, options, &text);
  EXPECT_TRUE(built.ok()) << built.reason();
  return text;
}

// `text` with the value of its LastChange (any prefix) left out: an edit
// sets it.
std::string WithoutLastChange(const std::string& text) {
  static const std::regex kLastChange("<(\\w+:)?LastChange>[^<]*</(\\w+:)?LastChange>");
  return std::regex_replace(text, kLastChange, "<LastChange/>");
}

// Past the end of the element whose start tag begins at text[at]; tags are
// told by '<' outside quotes, comments stepped over.
std::size_t ElementEnd(const std::string& text, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i < text.size();) {
    if (text.compare(i, 4, "<!--") == 0) {
      i = text.find("-->", i) + 3;
      continue;
    }
    if (text[i] != '<') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    for (char quote = 0; j < text.size() && (quote != 0 || text[j] != '>'); ++j) {
      if (quote != 0 && text[j] == quote) {
        quote = 0;
      } else if (quote == 0 && (text[j] == '"' || text[j] == '\'')) {
        quote = text[j];
      }
    }
    if (text[i + 1] == '/') {
      --depth;
    } else if (text[j - 1] != '/' && text[i + 1] != '?' && text[i + 1] != '!') {
      ++depth;
    }
    i = j + 1;
    if (depth == 0) return i;
  }
  return npos;
}

// Where the element with the attribute `attribute` (`id="r1"`) stands, with
// the blanks before it: its bytes, from the line end before it.
std::pair<std::size_t, std::size_t> ElementWithIndent(const std::string& text,
                                                      const std::string& attribute) {
  const std::size_t found = text.find(" " + attribute);
  EXPECT_NE(found, npos) << attribute;
  if (found == npos) return {0, 0};
  const std::size_t at = text.rfind('<', found);
  std::size_t from = at;
  while (from > 0 && std::string(" \t\r\n").find(text[from - 1]) != npos) --from;
  return {from, ElementEnd(text, at)};
}

// `text` without the elements that have the attributes named, each with
// the blanks before it.
std::string Without(std::string text, const std::vector<std::string>& attributes) {
  for (const std::string& attribute : attributes) {
    const auto [from, to] = ElementWithIndent(text, attribute);
    text.erase(from, to - from);
  }
  return text;
}

// The regions of the page-content text `bytes`, read from a file of it.
ImageAnnotation ReadText(testing::TempDir& dir, const std::string& name, const std::string& bytes) {
  const ReadOutcome read = ReadAnnotationXml(dir.WriteBytes(name, bytes));
  EXPECT_EQ(read.result, ReadResult::kRead) << read.reason;
  return read.annotation;
}

// The real files of other producers: unedited, the same bytes; one region
// deleted, the file but for that region, its reading-order entry and
// LastChange; one re-marked, the file but for its points and LastChange.
TEST(PageKeptText, CorpusFilesChangeOnlyWhereTheyWereEdited) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::path(VELD_CORPUS_DIR) / "page", error)) {
    files.push_back(entry.path());
  }
  if (files.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus/page) is missing";
  std::sort(files.begin(), files.end());
  static const std::regex kRegionStart("<(\\w+:)?\\w+Region[\\s/>]");
  static const std::regex kReference("regionRef=\"([^\"]+)\"");
  for (const std::string& file : files) {
    const std::string original = testing::ReadBytes(file);
    const ImageAnnotation read = ReadAnnotationXml(file).annotation;
    EXPECT_EQ(Saved(read), original) << file << ": saved without an edit";

    // The first region the reading order names that holds no other region.
    std::string id;
    std::size_t position = npos;
    for (std::sregex_iterator ref(original.begin(), original.end(), kReference), end;
         ref != end && position == npos; ++ref) {
      const std::string candidate = (*ref)[1];
      const std::size_t found = original.find(" id=\"" + candidate + "\"");
      if (found == npos) continue;
      const std::size_t at = original.rfind('<', found);
      const std::string element = original.substr(at, ElementEnd(original, at) - at);
      const auto regions =
          std::distance(std::sregex_iterator(element.begin(), element.end(), kRegionStart), {});
      if (regions != 1 || !std::regex_search(element.substr(0, 40), kRegionStart)) continue;
      const std::string before = original.substr(0, at);
      position = std::distance(std::sregex_iterator(before.begin(), before.end(), kRegionStart),
                               std::sregex_iterator());
      id = candidate;
    }
    ASSERT_NE(position, npos) << file << ": a region in the reading order";
    ASSERT_LT(position, read.regions.size()) << file;

    ImageAnnotation deleted = read;
    deleted.regions.erase(deleted.regions.begin() + static_cast<std::ptrdiff_t>(position));
    EXPECT_EQ(
        WithoutLastChange(Saved(deleted)),
        WithoutLastChange(Without(original, {"id=\"" + id + "\"", "regionRef=\"" + id + "\""})))
        << file << ": " << id << " deleted";

    ImageAnnotation moved = read;
    std::string points;
    for (cv::Point& point : moved.regions[position].regionPoints) {
      point += cv::Point(1, 2);
      points +=
          (points.empty() ? "" : " ") + std::to_string(point.x) + "," + std::to_string(point.y);
    }
    std::string expected = original;
    const std::size_t coords = expected.find("points=\"", expected.find(" id=\"" + id + "\""));
    const std::size_t value = coords + 8;
    expected.replace(value, expected.find('"', value) - value, points);
    EXPECT_EQ(WithoutLastChange(Saved(moved)), WithoutLastChange(expected))
        << file << ": " << id << " re-marked";
  }
}

// A file of CR LF line ends, with carriage returns in its texts and
// attributes, and entities of its own in a text and an attribute.
const char kKeptFile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<!DOCTYPE PcGts [\r\n"
    "  <!ENTITY greeting \"Gr&#252;&#223;e &amp; mehr\">\r\n"
    "  <!ENTITY kind \"caption\">\r\n"
    "]>\r\n"
    "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">\r\n"
    "  <Metadata>\r\n"
    "    <Creator>scanner</Creator>\r\n"
    "    <Created>2020-01-01T00:00:00</Created>\r\n"
    "    <LastChange>2020-01-01T00:00:00</LastChange>\r\n"
    "  </Metadata>\r\n"
    "  <Page imageFilename=\"a.jpg\" imageWidth=\"100\" imageHeight=\"100\">\r\n"
    "    <ReadingOrder>\r\n"
    "      <OrderedGroup id=\"g\">\r\n"
    "        <RegionRefIndexed index=\"0\" regionRef=\"r1\"/>\r\n"
    "        <RegionRefIndexed index=\"1\" regionRef=\"r2\"/>\r\n"
    "        <RegionRefIndexed index=\"2\" regionRef=\"r3\"/>\r\n"
    "      </OrderedGroup>\r\n"
    "    </ReadingOrder>\r\n"
    "    <TextRegion id=\"r1\" type=\"paragraph\" comments=\"one&#13;&#10;two\">\r\n"
    "      <Coords points=\"1,1 40,1 40,20 1,20\"/>\r\n"
    "      <TextEquiv>\r\n"
    "        <Unicode>&greeting;</Unicode>\r\n"
    "      </TextEquiv>\r\n"
    "    </TextRegion>\r\n"
    "    <TextRegion id=\"r2\" type=\"&kind;\">\r\n"
    "      <Coords points=\"1,30 40,30 40,50 1,50\"/>\r\n"
    "      <TextEquiv>\r\n"
    "        <Unicode>first&#13;\r\nsecond&#xD;</Unicode>\r\n"
    "      </TextEquiv>\r\n"
    "    </TextRegion>\r\n"
    "    <ImageRegion id=\"r3\">\r\n"
    "      <Coords points=\"50,1 90,1 90,90 50,90\"/>\r\n"
    "    </ImageRegion>\r\n"
    "  </Page>\r\n"
    "</PcGts>\r\n";

TEST(PageKeptText, LineEndsCarriageReturnsAndEntitiesStayThroughEveryEdit) {
  testing::TempDir dir;
  const std::string original = kKeptFile;
  const ImageAnnotation read = ReadText(dir, "kept.xml", original);
  ASSERT_EQ(read.regions.size(), 3u);
  EXPECT_EQ(read.regions[1].regionType, "caption") << "the entity of its type expanded";
  const auto replaced = [&original](const std::string& from, const std::string& to) {
    std::string text = original;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, npos) << from;
    return text.replace(at, from.size(), to);
  };
  const struct {
    const char* edit;
    std::function<void(ImageAnnotation&)> apply;
    std::string expected;  // with LastChange left out
  } cases[] = {
      {"none", [](ImageAnnotation&) {}, original},
      {"r1 retyped, its element kept",
       [](ImageAnnotation& a) { a.regions[0].regionType = "caption"; },
       replaced("id=\"r1\" type=\"paragraph\"", "id=\"r1\" type=\"caption\"")},
      {"r2 retyped from the type its entity gives",
       [](ImageAnnotation& a) { a.regions[1].regionType = "paragraph"; },
       replaced("type=\"&kind;\">", "type=\"paragraph\">")},
      {"r1 re-marked",
       [](ImageAnnotation& a) {
         a.regions[0].regionPoints = {{2, 2}, {30, 2}, {30, 15}, {2, 15}};
       },
       replaced("1,1 40,1 40,20 1,20", "2,2 30,2 30,15 2,15")},
      {"r3 deleted", [](ImageAnnotation& a) { a.regions.pop_back(); },
       Without(original, {"id=\"r3\"", "regionRef=\"r3\""})},
      {"r1 deleted", [](ImageAnnotation& a) { a.regions.erase(a.regions.begin()); },
       Without(original, {"id=\"r1\"", "regionRef=\"r1\""})},
      {"one added",
       [](ImageAnnotation& a) {
         a.regions.push_back(Region("table", "", {{5, 60}, {45, 60}, {45, 95}, {5, 95}}));
       },
       replaced("    </ImageRegion>\r\n",
                "    </ImageRegion>\r\n    <TableRegion id=\"r3_1\"><Coords points=\"5,60 45,60 "
                "45,95 5,95\"/></TableRegion>\r\n")},
  };
  for (const auto& c : cases) {
    ImageAnnotation edited = read;
    c.apply(edited);
    const std::string text = Saved(edited);
    if (std::string(c.edit) == "none") {
      EXPECT_EQ(text, original) << "unedited, LastChange too";
    } else {
      EXPECT_EQ(WithoutLastChange(text), WithoutLastChange(c.expected)) << c.edit;
      EXPECT_NE(text.find("<LastChange>2030-01-01T00:00:00</LastChange>\r\n"), npos) << c.edit;
    }
    // What any reader reads: the texts and attributes as they were.
    const std::string out = dir.WriteBytes("out.xml", text);
    if (testing::HaveXmllint()) {
      const auto value = [&out](const std::string& xpath) {
        // Without the line end xmllint writes after the value.
        std::string said = testing::Shell("xmllint --noent --xpath '" + xpath + "' '" + out + "'");
        if (!said.empty() && said.back() == '\n') said.pop_back();
        return said;
      };
      if (edited.regions.front().pageSource->element == 0) {
        EXPECT_EQ(value("string(//*[@id=\"r1\"]//*[local-name()=\"Unicode\"])"),
                  "Gr\xC3\xBC\xC3\x9F"
                  "e & mehr")
            << c.edit;
        EXPECT_EQ(value("string(//*[@id=\"r1\"]/@comments)"), "one\r\ntwo") << c.edit;
      }
      EXPECT_EQ(value("string(//*[@id=\"r2\"]//*[local-name()=\"Unicode\"])"), "first\r\nsecond\r")
          << c.edit;
    }
    const ImageAnnotation again = ReadText(dir, "again.xml", text);
    ASSERT_EQ(again.regions.size(), edited.regions.size()) << c.edit;
    for (std::size_t i = 0; i < again.regions.size(); ++i) {
      EXPECT_EQ(again.regions[i].regionType, edited.regions[i].regionType) << c.edit << " " << i;
      EXPECT_EQ(again.regions[i].regionPoints, edited.regions[i].regionPoints) << c.edit;
    }
  }
}

// Reading-order groups nested `depth` deep, the innermost naming region r0
// only, beside a group that names r1: r0 deleted, every group it leaves
// empty goes, the one of r1 stays.
std::string DeeplyNestedGroups(int depth) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">"
      "<Metadata><Creator>x</Creator><Created>2020-01-01T00:00:00</Created>"
      "<LastChange>2020-01-01T00:00:00</LastChange></Metadata>"
      "<Page imageFilename=\"a.jpg\" imageWidth=\"100\" imageHeight=\"100\">"
      "<ReadingOrder><OrderedGroup id=\"top\"><RegionRefIndexed index=\"0\" regionRef=\"r1\"/>\n";
  for (int i = 0; i < depth; ++i) {
    text += "<OrderedGroupIndexed id=\"g" + std::to_string(i) + "\" index=\"1\">\n";
  }
  text += "<RegionRefIndexed index=\"0\" regionRef=\"r0\"/>";
  for (int i = 0; i < depth; ++i) text += "</OrderedGroupIndexed>\n";
  text +=
      "</OrderedGroup></ReadingOrder>"
      "<TextRegion id=\"r0\"><Coords points=\"1,1 9,1 9,9 1,9\"/></TextRegion>"
      "<TextRegion id=\"r1\"><Coords points=\"20,1 29,1 29,9 20,9\"/></TextRegion>"
      "</Page></PcGts>\n";
  return text;
}

TEST(PageKeptText, GroupsNestedDeepEmptiedByADeletionGoInOneWalk) {
  // Deep enough that a walk per group would take minutes, and a recursion
  // per level overflow the sanitizers' stack.
  constexpr int kDepth = 20000;
  testing::TempDir dir;
  const std::string original = DeeplyNestedGroups(kDepth);
  ImageAnnotation read = ReadText(dir, "deep.xml", original);
  ASSERT_EQ(read.regions.size(), 2u);
  EXPECT_EQ(Saved(read), original);
  read.regions.erase(read.regions.begin());
  const std::string text = Saved(read);
  const std::size_t top = original.find("<OrderedGroup id=\"top\">");
  const std::size_t r0 = original.find("<TextRegion id=\"r0\">");
  const std::string expected = original.substr(0, original.find("\n", top)) +
                               "\n</OrderedGroup></ReadingOrder>" +
                               original.substr(original.find("</TextRegion>", r0) + 13);
  EXPECT_EQ(WithoutLastChange(text), WithoutLastChange(expected));
  const ImageAnnotation again = ReadText(dir, "again.xml", text);
  ASSERT_EQ(again.regions.size(), 1u);
  EXPECT_EQ(again.regions[0].regionPoints, read.regions[0].regionPoints);
}

}  // namespace
}  // namespace veld
