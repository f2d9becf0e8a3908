/*
 * Words the warning shown before a retype loses text content, and puts it to the user through the
 * callback. An empty question means nothing is lost, and then the callback is not called.
 */
#include "formats/page_retype_question.h"

#include "formats/page_writer.h"
#include "model/quoted_text.h"

namespace veld {

namespace {

std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string RetypeDropQuestion(const Region& region, const std::string& typeName) {
  const PageRetypeDrop drop = WhatRetypeDrops(region, typeName);
  if (!drop.any()) return "";
  std::string what;
  if (drop.textLines > 0) what = Counted(drop.textLines, "text line", "text lines");
  if (drop.words > 0) {
    what += (what.empty() ? "" : " and ") + Counted(drop.words, "word", "words");
  }
  // No counts, yet something is dropped: only the text itself is left to name. Otherwise 3 lines
  // and 1 word give "its 3 text lines and 1 word".
  if (what.empty()) {
    what = "its text";
  } else {
    what = "its " + what + (drop.text ? ", with their text," : "");
  }
  return "Retyping this region to " + QuoteForMessage(typeName) + " drops " + what +
         " from its page-content file when it is saved: a region of that type holds no text "
         "lines.\n\nCancel keeps the region as it is.";
}

bool PageRetypeQuestion::MayRetype(const Region& region, const std::string& typeName) {
  const std::string question = RetypeDropQuestion(region, typeName);
  return question.empty() || ask_(question);
}

}  // namespace veld
