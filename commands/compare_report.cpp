#include "commands/compare_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "model/region_types.h"

namespace veld {

namespace {

// The JSON text of a report as nlohmann's dump(2, ' ', false, replace) of
// its tree writes it, but written as it goes: at 10,000 pages the tree of
// the report took as long to build and to free as the scoring. Each number
// and each text that is not plain ASCII is written by nlohmann's own
// serializer, the ones it writes in the plain way (whole numbers, plain
// texts) alike.
class PrettyJson {
 public:
  std::string& text() { return text_; }

  void BeginObject() { Begin('{'); }
  void EndObject() { End('}'); }
  void BeginArray() { Begin('['); }
  void EndArray() { End(']'); }
  // The key of the next member of the object open now.
  void Key(std::string_view key) {
    Element();
    String(key);
    text_ += ": ";
    keyed_ = true;
  }

  void Value(std::string_view value) {
    Element();
    String(value);
  }
  void Value(long long value) {
    Element();
    text_ += std::to_string(value);
  }
  void Value(double value) {
    Element();
    // A whole number of fewer than 16 digits is written as its digits and
    // ".0" (negative zero aside); every other as nlohmann writes it.
    if (value == std::floor(value) && std::fabs(value) < 1e15 &&
        !(value == 0 && std::signbit(value))) {
      text_ += std::to_string(static_cast<long long>(value));
      text_ += ".0";
    } else {
      text_ += nlohmann::ordered_json(value).dump();
    }
  }

 private:
  void Begin(char bracket) {
    Element();
    text_ += bracket;
    empty_.push_back(true);
  }
  void End(char bracket) {
    const bool empty = empty_.back();
    empty_.pop_back();
    if (!empty) NewLine();
    text_ += bracket;
  }
  // Before an element: a member's value follows its key, any other
  // element goes on a line of its own in the container open now.
  void Element() {
    if (keyed_) {
      keyed_ = false;
      return;
    }
    if (empty_.empty()) return;
    if (!empty_.back()) text_ += ',';
    empty_.back() = false;
    NewLine();
  }
  void NewLine() {
    text_ += '\n';
    text_.append(2 * empty_.size(), ' ');
  }
  void String(std::string_view value) {
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
      return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    if (plain) {
      text_ += '"';
      text_.append(value);
      text_ += '"';
    } else {
      text_ += nlohmann::ordered_json(std::string(value))
                   .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
  }

  std::string text_;
  std::vector<bool> empty_;  // for each container open, whether it has no element yet
  bool keyed_ = false;
};

void WriteFigures(const MatchCounts& counts, PrettyJson& json) {
  const Figures figures = FiguresOf(counts);
  json.BeginObject();
  json.Key("tp_50");
  json.Value(figures.tp50);
  json.Key("fp_50");
  json.Value(figures.fp50);
  json.Key("fn_50");
  json.Value(figures.fn50);
  json.Key("f1_50");
  json.Value(figures.f1_50);
  json.Key("f1_50_95");
  json.Value(figures.f1_50_95);
  json.EndObject();
}

void WriteBox(const Box& box, PrettyJson& json) {
  json.BeginArray();
  for (const double v : {box.x0, box.y0, box.x1, box.y1}) json.Value(v);
  json.EndArray();
}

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
  PrettyJson json;
  json.BeginObject();
  json.Key("overall");
  WriteFigures(agreement.overall, json);
  json.Key("per_type");
  json.BeginObject();
  for (const std::string& type : types) {
    json.Key(type);
    WriteFigures(agreement.perType.at(type), json);
  }
  json.EndObject();
  // The pages' names are distinct, so each is a member of its own.
  json.Key("per_page");
  json.BeginObject();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    json.Key(pages[p].name);
    WriteFigures(agreement.pages[p].counts, json);
  }
  json.EndObject();
  json.Key("disagreements");
  json.BeginArray();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const ComparedPage& page = pages[p];
    for (const Disagreement& d : agreement.pages[p].disagreements) {
      const ScoredRegion& first =
          d.reference >= 0 ? page.reference[d.reference] : page.other[d.other];
      json.BeginObject();
      json.Key("page");
      json.Value(page.name);
      json.Key("kind");
      json.Value(DisagreementKindName(d.kind));
      json.Key("type");
      json.Value(first.type);
      json.Key("box");
      WriteBox(first.box, json);
      if (d.kind == Disagreement::Kind::kRetyped) {
        json.Key("other_type");
        json.Value(page.other[d.other].type);
        json.Key("other_box");
        WriteBox(page.other[d.other].box, json);
      }
      json.EndObject();
    }
  }
  json.EndArray();
  json.EndObject();
  return std::move(json.text() += "\n");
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
