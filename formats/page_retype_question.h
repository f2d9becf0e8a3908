// The question a retype asks before it drops what a region's page-content
// file holds for its old type, and the RetypeQuestion that asks it.
#ifndef VELD_FORMATS_PAGE_RETYPE_QUESTION_H_
#define VELD_FORMATS_PAGE_RETYPE_QUESTION_H_

#include <functional>
#include <string>
#include <utility>

#include "marking/retype_question.h"
#include "model/records.h"

namespace veld {

// The question to ask before `region` becomes of type `typeName`, naming
// what WhatRetypeDrops says goes ("... drops its 3 text lines and 17 words,
// with their text, ..."); "" when the retype drops nothing.
std::string RetypeDropQuestion(const Region& region, const std::string& typeName);

// Lets a retype that drops nothing go ahead without a word, and asks `ask`
// RetypeDropQuestion's question of every other one: `ask` shows it and
// returns true to go ahead, false to keep the region as it is.
class PageRetypeQuestion : public RetypeQuestion {
 public:
  using Ask = std::function<bool(const std::string& question)>;
  explicit PageRetypeQuestion(Ask ask) : ask_(std::move(ask)) {}
  bool MayRetype(const Region& region, const std::string& typeName) override;

 private:
  Ask ask_;
};

}  // namespace veld

#endif  // VELD_FORMATS_PAGE_RETYPE_QUESTION_H_
