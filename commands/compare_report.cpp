#include "commands/compare_report.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <tuple>

#include <nlohmann/json.hpp>

#include "model/region_types.h"

namespace veld {

namespace {

nlohmann::ordered_json FiguresJson(const MatchCounts& counts) {
  const Figures figures = FiguresOf(counts);
  return nlohmann::ordered_json{{"tp_50", figures.tp50},
                        {"fp_50", figures.fp50},
                        {"fn_50", figures.fn50},
                        {"f1_50", figures.f1_50},
                        {"f1_50_95", figures.f1_50_95}};
}

nlohmann::ordered_json BoxJson(const Box& box) { return nlohmann::ordered_json{box.x0, box.y0, box.x1, box.y1}; }

// The table's types by their number, then the others by name.
bool TypeRowBefore(const std::string& a, const std::string& b) {
  const RegionTypeEntry* ta = FindRegionType(a);
  const RegionTypeEntry* tb = FindRegionType(b);
  const int na = ta != nullptr ? ta->number : kRegionTypeCount + 1;
  const int nb = tb != nullptr ? tb->number : kRegionTypeCount + 1;
  return std::tie(na, a) < std::tie(nb, b);
}

std::string Row(const std::string& name, const MatchCounts& counts) {
  const Figures f = FiguresOf(counts);
  char line[256];
  std::snprintf(line, sizeof line, "%-16s %8lld %8lld %8lld %8.3f %9.3f\n", name.c_str(), f.tp50,
                f.fp50, f.fn50, f.f1_50, f.f1_50_95);
  return line;
}

}  // namespace

std::string AgreementJson(const std::vector<ComparedPage>& pages, const Agreement& agreement) {
  // In the order of the table's rows, the pages in theirs: a file read by
  // people reads as the table does.
  std::vector<std::string> types;
  for (const auto& [type, counts] : agreement.perType) types.push_back(type);
  std::sort(types.begin(), types.end(), TypeRowBefore);
  nlohmann::ordered_json perType = nlohmann::ordered_json::object();
  for (const std::string& type : types) perType[type] = FiguresJson(agreement.perType.at(type));
  nlohmann::ordered_json perPage = nlohmann::ordered_json::object();
  // The pages' names are distinct: each is put at the end of the object
  // without looking it up, where a lookup in an ordered object is a walk
  // over every name before it (at 10,000 pages, a sixth of the whole run).
  auto& perPageEntries = perPage.get_ref<nlohmann::ordered_json::object_t&>();
  perPageEntries.reserve(pages.size());
  nlohmann::ordered_json disagreements = nlohmann::ordered_json::array();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const ComparedPage& page = pages[p];
    const PageScore& score = agreement.pages[p];
    perPageEntries.emplace_back(page.name, FiguresJson(score.counts));
    for (const Disagreement& d : score.disagreements) {
      const ScoredRegion& first =
          d.reference >= 0 ? page.reference[d.reference] : page.other[d.other];
      nlohmann::ordered_json entry{{"page", page.name},
                           {"kind", DisagreementKindName(d.kind)},
                           {"type", first.type},
                           {"box", BoxJson(first.box)}};
      if (d.kind == Disagreement::Kind::kRetyped) {
        entry["other_type"] = page.other[d.other].type;
        entry["other_box"] = BoxJson(page.other[d.other].box);
      }
      disagreements.push_back(std::move(entry));
    }
  }
  const nlohmann::ordered_json report{{"overall", FiguresJson(agreement.overall)},
                              {"per_type", std::move(perType)},
                              {"per_page", std::move(perPage)},
                              {"disagreements", std::move(disagreements)}};
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string AgreementTable(const std::vector<ComparedPage>& pages, const Agreement& agreement,
                           int lowestPages) {
  char header[256];
  std::snprintf(header, sizeof header, "%-16s %8s %8s %8s %8s %9s\n", "type", "tp_50", "fp_50",
                "fn_50", "f1_50", "f1_50_95");
  std::string text = header;
  std::vector<std::string> types;
  for (const auto& [type, counts] : agreement.perType) types.push_back(type);
  std::sort(types.begin(), types.end(), TypeRowBefore);
  for (const std::string& type : types) text += Row(type, agreement.perType.at(type));
  text += Row("overall", agreement.overall);

  std::vector<std::size_t> order(pages.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<Figures> figures;
  figures.reserve(pages.size());
  for (const PageScore& score : agreement.pages) figures.push_back(FiguresOf(score.counts));
  const std::size_t shown = std::min(order.size(), static_cast<std::size_t>(lowestPages));
  std::partial_sort(order.begin(), order.begin() + shown, order.end(),
                    [&](std::size_t a, std::size_t b) {
                      return std::tie(figures[a].f1_50_95, figures[a].f1_50, pages[a].name) <
                             std::tie(figures[b].f1_50_95, figures[b].f1_50, pages[b].name);
                    });
  if (shown > 0) {
    // The names' column as wide as the longest name shown.
    int width = 4;
    for (std::size_t i = 0; i < shown; ++i) {
      width = std::max(width, static_cast<int>(std::min<std::size_t>(pages[order[i]].name.size(), 80)));
    }
    text += "\nPages with the lowest F1:\n";
    std::snprintf(header, sizeof header, "%-*s %8s %9s %13s\n", width, "page", "f1_50",
                  "f1_50_95", "disagreements");
    text += header;
    for (std::size_t i = 0; i < shown; ++i) {
      const std::size_t p = order[i];
      char figuresText[64];
      std::snprintf(figuresText, sizeof figuresText, " %8.3f %9.3f %13zu\n", figures[p].f1_50,
                    figures[p].f1_50_95, agreement.pages[p].disagreements.size());
      std::string name = pages[p].name;
      if (static_cast<int>(name.size()) < width) name.resize(width, ' ');
      text += name + figuresText;
    }
  }
  return text;
}

}  // namespace veld
