#include "drafting/draft_regions.h"

#include <algorithm>
#include <string>

#include "drafting/block_types.h"
#include "model/region_ids.h"

namespace veld {

namespace {

// A region on its way into the draft.
struct Piece {
  std::string type;
  cv::Rect box;
  std::vector<cv::Rect> lines;  // empty for a region without text lines
  int block = 0;                // the engine block it came from
};

cv::Rect BoxOfLines(const std::vector<cv::Rect>& lines) {
  cv::Rect box = lines.front();
  for (const cv::Rect& line : lines) box |= line;
  return box;
}

double Median(std::vector<int> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

double LineHeightOf(const Piece& piece) {
  std::vector<int> heights;
  for (const cv::Rect& line : piece.lines) heights.push_back(line.height);
  return Median(heights);
}

// The text lines of a paragraph cut where the page shows a new one: a blank
// gap between two lines of more than a line's height (the gaps of a block
// are its leading; a paragraph break adds about a line); a line after one
// that ends well short of the block's right edge (a paragraph's last line;
// a hanging indent's lines run on to the edge until the item's last); a
// first line set in; and a line set apart to the right (a signature, a
// dateline), which stands alone or with the right-set lines next to it. `block` spans the lines of the
// engine's block.
std::vector<std::vector<cv::Rect>> SplitLines(const std::vector<cv::Rect>& lines,
                                              double lineHeight, const cv::Rect& block) {
  if (lines.empty()) return {};
  std::vector<std::vector<cv::Rect>> parts(1);
  std::vector<int> gaps;
  for (std::size_t i = 1; i < lines.size(); ++i) gaps.push_back(lines[i].y - lines[i - 1].br().y);
  const double usualGap = Median(gaps);
  const auto setRight = [&](const cv::Rect& line) {
    return line.x - block.x > block.width * 0.3 && block.br().x - line.br().x < block.width * 0.1;
  };
  // A short line ends a paragraph only in a block of several lines: the
  // lines of a centred heading of two are all short of its widest.
  const bool manyLines = lines.size() >= 3;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      const cv::Rect& before = lines[i - 1];
      const cv::Rect& line = lines[i];
      const int gap = line.y - before.br().y;
      const bool blankGap = gap > std::max(lineHeight * 0.9, usualGap + lineHeight * 0.6);
      const bool endedShort =
          manyLines && before.br().x < block.br().x - std::max(lineHeight * 3, block.width * 0.2);
      const bool rightSet = setRight(line) != setRight(before);
      // A first line set in where the lines before and after it keep the
      // block's edge, running on to the right edge as a paragraph's first
      // line does (a hanging indent's last line is short, and stays).
      const double indent = line.x - block.x;
      const bool flushBefore = before.x - block.x < lineHeight * 0.5;
      const bool flushAfter = i + 1 < lines.size() && lines[i + 1].x - block.x < lineHeight * 0.5;
      const bool indented = indent > lineHeight * 0.8 && indent < lineHeight * 6 && flushBefore &&
                            flushAfter && line.br().x >= block.br().x - lineHeight * 2;
      if (blankGap || endedShort || rightSet || indented) parts.emplace_back();
    }
    parts.back().push_back(lines[i]);
  }
  return parts;
}

// The lines of a block's paragraphs, a paragraph that goes on a hanging
// indent joined to the one before: the engine takes the indented lines of a
// list item for a paragraph of their own. Such lines start to the right of
// the item's first line, follow a line that runs to the block's right edge,
// at the usual leading.
std::vector<std::vector<cv::Rect>> HangingItemsJoined(const std::vector<EngineParagraph>& paragraphs,
                                                      double lineHeight, const cv::Rect& block) {
  std::vector<std::vector<cv::Rect>> joined;
  for (const EngineParagraph& paragraph : paragraphs) {
    if (paragraph.lines.empty()) continue;
    if (!joined.empty()) {
      const std::vector<cv::Rect>& item = joined.back();
      const cv::Rect& first = paragraph.lines.front();
      const bool runsOn = item.back().br().x >= block.br().x - lineHeight * 2 &&
                          first.y - item.back().br().y < lineHeight * 0.9;
      const bool goesOn = runsOn && first.x > item.front().x + lineHeight * 0.5;
      // A paragraph whose last line runs to the edge and the next one
      // starting flush under it: the sentence goes on.
      const bool sentenceGoesOn = runsOn && std::abs(first.x - item.back().x) < lineHeight * 0.5 &&
                                  std::abs(first.x - block.x) < lineHeight * 0.5;
      if (goesOn || sentenceGoesOn) {
        joined.back().insert(joined.back().end(), paragraph.lines.begin(), paragraph.lines.end());
        continue;
      }
    }
    joined.push_back(paragraph.lines);
  }
  return joined;
}

bool TouchesEdges(const cv::Rect& box, int width, int height) {
  const int slackX = std::max(2, width / 100), slackY = std::max(2, height / 100);
  const int edges = (box.x <= slackX) + (box.y <= slackY) + (box.br().x >= width - slackX) +
                    (box.br().y >= height - slackY);
  return edges >= 2;
}

// Whether `upper` and `lower`, text of two engine blocks one under the other,
// are one column the engine cut in two: the same left and right edges, the
// usual leading between them, and at the paragraph level no paragraph break
// (the upper's last line runs to the edge, the lower's first is not
// indented).
bool OneColumnCut(const Piece& upper, const Piece& lower, double lineHeight, DraftLevel level) {
  const bool text = (upper.type == "paragraph" || upper.type == "title") &&
                    (lower.type == "paragraph" || lower.type == "title");
  if (!text || upper.lines.empty() || lower.lines.empty() || upper.block == lower.block) {
    return false;
  }
  const int gap = lower.box.y - upper.box.br().y;
  if (gap < -lineHeight * 0.3 || gap > lineHeight * 0.8) return false;
  // The last lines of a list item on a hanging indent, which the engine
  // took for a block of their own: a line or two set in a little from the
  // item's start, under a line that runs to its end.
  const cv::Rect& last = upper.lines.back();
  const int setIn = lower.box.x - upper.box.x;
  if (lower.lines.size() <= 2 && setIn > lineHeight * 0.5 && setIn < lineHeight * 3 &&
      last.br().x >= upper.box.br().x - lineHeight * 2 &&
      lower.box.br().x <= upper.box.br().x + lineHeight) {
    return true;
  }
  if (std::abs(upper.box.x - lower.box.x) > lineHeight ||
      std::abs(upper.box.br().x - lower.box.br().x) > lineHeight * 1.5) {
    return false;
  }
  if (upper.type != lower.type) return false;
  if (level == DraftLevel::kBlock) return true;
  const cv::Rect& first = lower.lines.front();
  return last.br().x >= upper.box.br().x - lineHeight * 2 && first.x - lower.box.x < lineHeight * 0.5;
}

Region AsRegion(const Piece& piece) {
  const cv::Rect& b = piece.box;
  return Region(piece.type, "",
                {{b.x, b.y}, {b.br().x, b.y}, {b.br().x, b.br().y}, {b.x, b.br().y}});
}

bool IsText(const Piece& piece) { return !piece.lines.empty() && piece.type != "table"; }

// Types the text that size and position tell: headings by their letters'
// height, running heads and feet and page numbers by standing apart above
// or below everything else, notes in the margin by standing beside the
// column.
void TypeByPlace(std::vector<Piece>* pieces, const EngineLayout& layout, double bodyLine,
                 const DraftStyle& style) {
  const int width = layout.width, height = layout.height;
  // Headings: a few lines of letters well above the body's size (the
  // larger print of a list or an introduction is below it).
  double tallest = 0.0;
  for (const Piece& piece : *pieces) {
    if (!IsText(piece) || piece.lines.size() > 3) continue;
    const double line = LineHeightOf(piece);
    if (piece.type == "title" || line >= bodyLine * 1.8) tallest = std::max(tallest, line);
  }
  for (Piece& piece : *pieces) {
    if (!IsText(piece) || piece.type == "caption") continue;
    const double line = LineHeightOf(piece);
    const bool heading = piece.type == "title" || (piece.lines.size() <= 3 && line >= bodyLine * 1.8);
    if (heading) piece.type = line >= tallest * 0.95 ? "title" : "subtitle";
  }
  // The column: the span of the text of more than a third of the page's width.
  int columnLeft = width, columnRight = 0;
  for (const Piece& piece : *pieces) {
    if (!IsText(piece) || piece.box.width < width / 3) continue;
    columnLeft = std::min(columnLeft, piece.box.x);
    columnRight = std::max(columnRight, piece.box.br().x);
  }
  for (Piece& piece : *pieces) {
    // Headings, captions and the like keep the type they have.
    if (!IsText(piece) || piece.type != "paragraph") continue;
    const cv::Rect& b = piece.box;
    const bool narrow = b.width < width * 0.08 && piece.lines.size() == 1;
    // Above or below all other text, with a gap of more than a line to it;
    // text beside it on the same band (the parts of one running head) aside.
    const bool few = piece.lines.size() <= 2;
    bool top = few && b.y < height * 0.12, bottom = few && b.br().y > height * 0.88;
    for (const Piece& other : *pieces) {
      if (&other == &piece || !IsText(other)) continue;
      const bool sameBand = other.box.y < b.br().y && other.box.br().y > b.y;
      if (sameBand) continue;
      if (top && other.box.y < b.br().y + bodyLine) top = false;
      if (bottom && other.box.br().y > b.y - bodyLine) bottom = false;
    }
    if (top || bottom) {
      piece.type = narrow ? "pagenumber" : top ? "pageheader" : "pagefooter";
      continue;
    }
    if (columnRight > columnLeft && b.width < width * 0.2 &&
        (b.br().x <= columnLeft + bodyLine || b.x >= columnRight - bodyLine)) {
      piece.type = "textonmargin";
    }
  }
  // Notes at the foot: text in the lower part of the page in letters
  // clearly smaller than the body's, with nothing but such notes below it.
  for (auto it = pieces->rbegin(); it != pieces->rend(); ++it) {
    if (it->type == "pagefooter" || it->type == "pagenumber" || !IsText(*it)) continue;
    if (it->type != "paragraph" || it->lines.size() < 2 || it->box.y < height * 0.6 ||
        LineHeightOf(*it) > bodyLine * 0.8)
      break;
    it->type = "footnote";
  }
  // What a style leaves out or keeps plain.
  const auto apply = [&](const char* type, PlaceRule rule) {
    for (Piece& piece : *pieces) {
      if (piece.type != type) continue;
      if (rule == PlaceRule::kParagraph) piece.type = "paragraph";
      if (rule == PlaceRule::kLeftOut) piece.type.clear();
    }
  };
  apply("pageheader", style.headers);
  apply("pagefooter", style.footers);
  apply("pagenumber", style.pageNumbers);
  apply("textonmargin", style.marginalia);
}

}  // namespace

std::vector<Region> DraftRegions(const EngineLayout& layout, const DraftStyle& style) {
  const int width = layout.width, height = layout.height;
  const double pageArea = static_cast<double>(width) * height;
  std::vector<int> lineHeights;
  for (const EngineBlock& block : layout.blocks) {
    if (!IsTextBlock(block.engineType)) continue;
    for (const EngineParagraph& paragraph : block.paragraphs) {
      for (const cv::Rect& line : paragraph.lines) lineHeights.push_back(line.height);
    }
  }
  const double bodyLine = std::max(1.0, Median(lineHeights));

  std::vector<Piece> pieces;
  for (std::size_t b = 0; b < layout.blocks.size(); ++b) {
    const EngineBlock& block = layout.blocks[b];
    const std::string type = RegionTypeOfBlock(block.engineType);
    if (type.empty() || block.box.empty()) continue;
    const int index = static_cast<int>(b);
    if (type == "separator") {
      if (style.separators) pieces.push_back({type, block.box, {}, index});
      continue;
    }
    if (type == "image") {
      // A dark scan border or book edge: a picture running into two edges of
      // the page, or filling most of it.
      if (TouchesEdges(block.box, width, height) || block.box.area() > pageArea * 0.8) continue;
      pieces.push_back({type, block.box, {}, index});
      continue;
    }
    std::vector<cv::Rect> all;
    for (const EngineParagraph& paragraph : block.paragraphs) {
      all.insert(all.end(), paragraph.lines.begin(), paragraph.lines.end());
    }
    if (!IsTextBlock(block.engineType) || all.empty()) {
      pieces.push_back({type, block.box, all, index});
      continue;
    }
    if (style.level == DraftLevel::kBlock) {
      pieces.push_back({type, BoxOfLines(all), all, index});
      continue;
    }
    const cv::Rect span = BoxOfLines(all);
    for (const std::vector<cv::Rect>& lines : HangingItemsJoined(block.paragraphs, bodyLine, span)) {
      for (std::vector<cv::Rect>& part : SplitLines(lines, bodyLine, span)) {
        pieces.push_back({type, BoxOfLines(part), part, index});
      }
    }
  }
  // Blocks the engine cut out of one column, joined again.
  for (std::size_t i = 0; i + 1 < pieces.size();) {
    if (OneColumnCut(pieces[i], pieces[i + 1], bodyLine, style.level)) {
      pieces[i].lines.insert(pieces[i].lines.end(), pieces[i + 1].lines.begin(),
                             pieces[i + 1].lines.end());
      pieces[i].box |= pieces[i + 1].box;
      pieces[i].block = pieces[i + 1].block;
      pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
  // Noise: specks and slivers the engine took for text.
  pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                              [&](const Piece& piece) {
                                if (piece.type == "separator") return false;
                                if (IsText(piece) && piece.box.height < bodyLine * 0.5) return true;
                                return false;
                              }),
               pieces.end());
  TypeByPlace(&pieces, layout, bodyLine, style);

  std::vector<Region> regions;
  for (const Piece& piece : pieces) {
    if (piece.type.empty()) continue;
    // A page number is small by nature; anything else this small is a speck.
    if (piece.type != "pagenumber" && piece.type != "separator" &&
        piece.box.area() < pageArea * style.minimumArea) {
      continue;
    }
    regions.push_back(AsRegion(piece));
  }
  NumberRegionsFrom(regions);
  return regions;
}

}  // namespace veld
