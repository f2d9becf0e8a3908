// What the layout engine found on one page, as plain boxes in the page's
// pixels: its blocks, each block's paragraphs, each paragraph's text lines.
// No engine header is needed to read it.
#ifndef VELD_DRAFTING_ENGINE_LAYOUT_H_
#define VELD_DRAFTING_ENGINE_LAYOUT_H_

#include <vector>

#include <opencv2/core.hpp>

namespace veld {

struct EngineParagraph {
  cv::Rect box;
  std::vector<cv::Rect> lines;  // top to bottom, as the engine reads them
};

struct EngineBlock {
  // The engine's block type, a tesseract PolyBlockType value (see
  // drafting/block_types.h for what each becomes).
  int engineType = 0;
  cv::Rect box;
  std::vector<EngineParagraph> paragraphs;  // empty for a block without text
};

struct EngineLayout {
  int width = 0;   // the page's size in pixels
  int height = 0;
  std::vector<EngineBlock> blocks;  // in the engine's reading order
};

}  // namespace veld

#endif  // VELD_DRAFTING_ENGINE_LAYOUT_H_
