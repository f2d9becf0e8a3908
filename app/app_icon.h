#ifndef VELD_APP_APP_ICON_H_
#define VELD_APP_APP_ICON_H_

#include <QIcon>

namespace veld {

// Icon 128, the application icon, from the program's resources.
QIcon AppIcon();

}  // namespace veld

#endif  // VELD_APP_APP_ICON_H_
