// The application object: the toolkit's application first, then the one
// workspace of the process, then the main dialog run modally.
#ifndef VELD_APP_CVELD_APP_H_
#define VELD_APP_CVELD_APP_H_

#include <QApplication>

#include "workspace/workspace.h"

namespace veld {

class CVELDApp : public QApplication {
  Q_OBJECT

 public:
  // Exactly one may exist. Must be constructed before any HighGUI call, so
  // that the image window shares this application and its event loop.
  CVELDApp(int& argc, char** argv);

  // Runs the main dialog until it ends. Returns false: the process ends then.
  bool InitInstance();

  Workspace& workspace() { return workspace_; }

 private:
  Workspace workspace_;
};

}  // namespace veld

#endif  // VELD_APP_CVELD_APP_H_
