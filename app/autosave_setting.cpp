/*
 * Looks the setting up anew at each call; a missing key counts as on.
 */
#include "app/autosave_setting.h"

#include <QSettings>

namespace veld {

bool AutosaveSettingOn() { return QSettings().value(QStringLiteral("autosave"), true).toBool(); }

}  // namespace veld
