/*
 * Resolves the type set in order: this run's choice, the settings file, then the seventeen types.
 */
#include "app/type_set_setting.h"

#include <optional>

#include <QSettings>

namespace veld {

namespace {

// Empty until a set is chosen for the run.
std::optional<TypeSet>& RunSet() {
  static std::optional<TypeSet> set;
  return set;
}

}  // namespace

bool TypeSetNamed(const std::string& name, TypeSet* set) {
  if (name == "seventeen") {
    *set = TypeSet::kSeventeen;
  } else if (name == "doclaynet") {
    *set = TypeSet::kDocLayNet;
  } else {
    // `set` keeps its value here, which ChosenTypeSet relies on.
    return false;
  }
  return true;
}

void SetTypeSetForRun(TypeSet set) { RunSet() = set; }

TypeSet ChosenTypeSet() {
  if (RunSet()) return *RunSet();
  TypeSet set = TypeSet::kSeventeen;
  // A missing or unknown name leaves the default in place, so the result needs no check.
  TypeSetNamed(QSettings().value(QStringLiteral("types")).toString().toStdString(), &set);
  return set;
}

}  // namespace veld
