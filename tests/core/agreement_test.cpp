#include "scoring/agreement.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "commands/compare_report.h"
#include "model/box_iou.h"

namespace veld {
namespace {

using Kind = Disagreement::Kind;

ScoredRegion R(const char* type, double x0, double y0, double x1, double y1) {
  return ScoredRegion{type, Box{x0, y0, x1, y1}, 0};
}

// Each side's regions get their positions as a file would give them.
ComparedPage Page(std::string name, std::vector<ScoredRegion> reference,
                  std::vector<ScoredRegion> other) {
  for (std::size_t i = 0; i < reference.size(); ++i) reference[i].position = int(i);
  for (std::size_t i = 0; i < other.size(); ++i) other[i].position = int(i);
  return ComparedPage{std::move(name), std::move(reference), std::move(other)};
}

struct Expected {
  long long tp, fp, fn;
  double f1_50, f1_50_95;
};

struct Listed {
  int page;
  Kind kind;
  int reference, other;
  bool operator==(const Listed& o) const {
    return page == o.page && kind == o.kind && reference == o.reference && other == o.other;
  }
};

struct Case {
  const char* name;
  std::vector<ComparedPage> pages;
  ScoreOptions options;
  Expected overall;
  std::map<std::string, Expected> perType;
  std::vector<Listed> disagreements;
};

void ExpectFigures(const MatchCounts& counts, const Expected& expected, const std::string& what) {
  const Figures figures = FiguresOf(counts);
  EXPECT_EQ(figures.tp50, expected.tp) << what;
  EXPECT_EQ(figures.fp50, expected.fp) << what;
  EXPECT_EQ(figures.fn50, expected.fn) << what;
  EXPECT_NEAR(figures.f1_50, expected.f1_50, 1e-12) << what;
  EXPECT_NEAR(figures.f1_50_95, expected.f1_50_95, 1e-12) << what;
}

// Every figure below is worked out by hand from the boxes: IoU is the shared
// area over the covered area, with areas (x1 - x0) * (y1 - y0).
TEST(Agreement, FiguresAndDisagreementsOfSmallCases) {
  const ScoreOptions within;
  ScoreOptions acrossTypes;
  acrossTypes.ignoreType = true;
  ScoreOptions loose;
  loose.iou = 0.3;
  const std::vector<Case> cases = {
      // 70 x 100 shared over 130 x 100 covered: IoU 0.538, a match at 0.50
      // only, so the mean F1 is one F1 of 1 in ten.
      {"a shift of 30 matches at 0.50 alone",
       {Page("p", {R("paragraph", 0, 0, 100, 100)}, {R("paragraph", 30, 0, 130, 100)})},
       within, {1, 0, 0, 1.0, 0.1}, {{"paragraph", {1, 0, 0, 1.0, 0.1}}}, {}},
      // 66 x 100 over 134 x 100: IoU 0.493, no match at all.
      {"a shift of 34 crosses below 0.50",
       {Page("p", {R("paragraph", 0, 0, 100, 100)}, {R("paragraph", 34, 0, 134, 100)})},
       within, {0, 1, 1, 0.0, 0.0}, {{"paragraph", {0, 1, 1, 0.0, 0.0}}},
       {{0, Kind::kMissed, 0, -1}, {0, Kind::kExtra, -1, 0}}},
      // The same shift is a match at a threshold of 0.3 for the
      // disagreements; the counts keep their own thresholds.
      {"a lower threshold lists no disagreement",
       {Page("p", {R("paragraph", 0, 0, 100, 100)}, {R("paragraph", 34, 0, 134, 100)})},
       loose, {0, 1, 1, 0.0, 0.0}, {{"paragraph", {0, 1, 1, 0.0, 0.0}}}, {}},
      // 5000 over 10000 is 0.5 exactly: counted (>=); 5500 over 10000 is
      // 0.55 exactly, counted at 0.50 and 0.55.
      {"IoU equal to a threshold counts",
       {Page("p", {R("table", 0, 0, 100, 100), R("chart", 0, 0, 100, 100)},
             {R("table", 0, 0, 100, 50), R("chart", 0, 0, 100, 55)})},
       within, {2, 0, 0, 1.0, (1.0 + 0.5) / 10}, {{"table", {1, 0, 0, 1.0, 0.1}},
                                                 {"chart", {1, 0, 0, 1.0, 0.2}}}, {}},
      // Both references share 75 x 100 of the other's box over 125 x 100:
      // 0.6 each. The tie goes to the first reference; the second is missed.
      // At 0.50 to 0.60: tp 1, fn 1, F1 2/3; above: tp 0, fp 1, fn 2.
      {"a tie goes to the reference's first region",
       {Page("p", {R("paragraph", 0, 0, 100, 100), R("paragraph", 50, 0, 150, 100)},
             {R("paragraph", 25, 0, 125, 100)})},
       within, {1, 0, 1, 2.0 / 3, 3 * (2.0 / 3) / 10}, {{"paragraph", {1, 0, 1, 2.0 / 3, 0.2}}},
       {{0, Kind::kMissed, 1, -1}}},
      {"then to the other's first region",
       {Page("p", {R("paragraph", 25, 0, 125, 100)},
             {R("paragraph", 0, 0, 100, 100), R("paragraph", 50, 0, 150, 100)})},
       within, {1, 1, 0, 2.0 / 3, 0.2}, {{"paragraph", {1, 1, 0, 2.0 / 3, 0.2}}},
       {{0, Kind::kExtra, -1, 1}}},
      // The same box as a title: no match within types, one retype.
      {"a retype is missed and extra, listed once",
       {Page("p", {R("paragraph", 0, 0, 100, 100)}, {R("title", 0, 0, 100, 100)})},
       within, {0, 1, 1, 0.0, 0.0},
       {{"paragraph", {0, 0, 1, 0.0, 0.0}}, {"title", {0, 1, 0, 0.0, 0.0}}},
       {{0, Kind::kRetyped, 0, 0}}},
      {"across types a retype is a match, listed apart",
       {Page("p", {R("paragraph", 0, 0, 100, 100)}, {R("title", 0, 0, 100, 100)})},
       acrossTypes, {1, 0, 0, 1.0, 1.0}, {{"paragraph", {1, 0, 0, 1.0, 1.0}}},
       {{0, Kind::kRetyped, 0, 0}}},
      // Page q has a reference file only, page r an other's file only. The
      // overall F1 is of the summed counts (tp 1, fp 1, fn 2: 2/5), not a
      // mean of the pages' F1s.
      {"a page on one side counts all its regions",
       {Page("p", {R("paragraph", 0, 0, 10, 10)}, {R("paragraph", 0, 0, 10, 10)}),
        Page("q", {R("paragraph", 0, 0, 10, 10), R("image", 20, 20, 40, 40)}, {}),
        Page("r", {}, {R("image", 0, 0, 5, 5)})},
       within, {1, 1, 2, 0.4, 0.4},
       {{"paragraph", {1, 0, 1, 2.0 / 3, 2.0 / 3}}, {"image", {0, 1, 1, 0.0, 0.0}}},
       {{1, Kind::kMissed, 0, -1}, {1, Kind::kMissed, 1, -1}, {2, Kind::kExtra, -1, 0}}},
      {"empty pages agree", {Page("p", {}, {}), Page("q", {}, {})}, within,
       {0, 0, 0, 1.0, 1.0}, {}, {}},
      // Paragraphs: one of two matched; the tables match exactly; the image
      // has nothing in the reference; the paragraph box that overlaps the
      // image does not match it (IoU 0.25 across types).
      {"several types are matched each within itself",
       {Page("p",
             {R("paragraph", 0, 0, 100, 20), R("paragraph", 0, 40, 100, 60),
              R("table", 0, 100, 100, 200)},
             {R("paragraph", 0, 0, 100, 20), R("table", 0, 100, 100, 200),
              R("image", 0, 40, 100, 45)})},
       within, {2, 1, 1, 4.0 / 6, 4.0 / 6},
       {{"paragraph", {1, 0, 1, 2.0 / 3, 2.0 / 3}},
        {"table", {1, 0, 0, 1.0, 1.0}},
        {"image", {0, 1, 0, 0.0, 0.0}}},
       {{0, Kind::kMissed, 1, -1}, {0, Kind::kExtra, -1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Agreement agreement = ScorePages(c.pages, c.options);
    ExpectFigures(agreement.overall, c.overall, "overall");
    EXPECT_EQ(agreement.perType.size(), c.perType.size());
    for (const auto& [type, expected] : c.perType) {
      ASSERT_EQ(agreement.perType.count(type), 1u) << type;
      ExpectFigures(agreement.perType.at(type), expected, type);
    }
    std::vector<Listed> listed;
    for (std::size_t p = 0; p < agreement.pages.size(); ++p) {
      for (const Disagreement& d : agreement.pages[p].disagreements) {
        listed.push_back({int(p), d.kind, d.reference, d.other});
      }
    }
    EXPECT_TRUE(listed == c.disagreements) << listed.size() << " listed";
  }
}

TEST(BoxOfPoints, IsContinuousAndNeedsTwoDistinctPoints) {
  const std::optional<Box> box = BoxOfPoints({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(*box, (Box{10, 10, 20, 20}));
  EXPECT_EQ(box->area(), 100.0);
  EXPECT_FALSE(BoxOfPoints({}).has_value());
  EXPECT_FALSE(BoxOfPoints({{5, 5}, {5, 5}}).has_value());
  // A line has a box without area: it matches nothing, not even itself.
  const std::optional<Box> line = BoxOfPoints({{0, 5}, {10, 5}});
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(BoxIoU(*line, *line), 0.0);
}

// The report's JSON is written as it goes, in the layout of nlohmann's
// dump(2) of its tree: parsed and dumped again by nlohmann, it must come back
// byte for byte, whatever its names, types and boxes (texts to escape or
// not UTF-8, fractions, negative zero, numbers past 15 digits, a retype, no
// region at all).
TEST(AgreementJson, IsLaidOutAsNlohmannDumpsItsTree) {
  const std::vector<std::vector<ComparedPage>> cases = {
      {},
      {Page("empty.jpg", {}, {})},
      {Page("p\"q\\1\x01\xC3\xA9.jpg", {R("para\"graph", 0.5, -0.0, 10.25, 3)},
            {R("title", 0, 0, 1e16, 3), R("\xFF\tx", -7, -3.5, 2, 1e15 - 1)}),
       Page("b.jpg", {R("table", 10, 10, 90, 90)}, {R("image", 11, 11, 90, 90)})},
  };
  for (const std::vector<ComparedPage>& pages : cases) {
    const std::string text = AgreementJson(pages, ScorePages(pages, ScoreOptions()));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const nlohmann::ordered_json tree = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(tree.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n",
              text);
  }
}

}  // namespace
}  // namespace veld
