# The drafts from tesseract's layout analysis (drafting/) and the command
# that writes them, in a library of their own: only what drafts links
# tesseract.
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
add_library(veld_drafting STATIC
  drafting/block_types.cpp
  drafting/layout_engine.cpp
  drafting/draft_regions.cpp
  drafting/draft_page.cpp
  drafting/match_score.cpp
  drafting/draft_style_fit.cpp
  drafting/draft_into_page.cpp
  commands/draft_command.cpp
)
target_link_libraries(veld_drafting PUBLIC veld_core PRIVATE PkgConfig::TESSERACT)
