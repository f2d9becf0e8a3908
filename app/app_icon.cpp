#include "app/app_icon.h"

#include <QtGlobal>

// The resources live in a static library; naming them here keeps the linker
// from dropping them. Q_INIT_RESOURCE must stand outside any namespace.
static void InitVeldResources() { Q_INIT_RESOURCE(veld); }

namespace veld {

QIcon AppIcon() {
  InitVeldResources();
  return QIcon(QStringLiteral(":/icon128.png"));
}

}  // namespace veld
