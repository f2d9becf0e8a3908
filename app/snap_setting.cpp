/*
 * Reads the switch anew at each call; a missing key means off.
 */
#include "app/snap_setting.h"

#include <QSettings>

namespace veld {

bool SnapSettingOn() { return QSettings().value(QStringLiteral("snap"), false).toBool(); }

}  // namespace veld
