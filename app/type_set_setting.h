// Which set of region types the type dialog offers: the seventeen types, or
// DocLayNet's eleven classes. The command line (`veld --types doclaynet`)
// chooses it for one run; else the settings file does (QSettings:
// ~/.config/veld/veld.conf, key `types`, "doclaynet" or "seventeen").
#ifndef VELD_APP_TYPE_SET_SETTING_H_
#define VELD_APP_TYPE_SET_SETTING_H_

#include <string>

namespace veld {

enum class TypeSet { kSeventeen, kDocLayNet };

// The set named `name` ("seventeen", "doclaynet"); false for another name.
bool TypeSetNamed(const std::string& name, TypeSet* set);

// Chooses the set for this run, whatever the settings file says.
void SetTypeSetForRun(TypeSet set);

// The set of this run, or the settings file's, or the seventeen types.
TypeSet ChosenTypeSet();

}  // namespace veld

#endif  // VELD_APP_TYPE_SET_SETTING_H_
