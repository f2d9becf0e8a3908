// The application object: the toolkit's application first, then the one
// document of the process, then the main dialog run modally.
#ifndef VELD_APP_CVELD_APP_H_
#define VELD_APP_CVELD_APP_H_

#include <string>
#include <vector>

#include <QApplication>

#include "app/command_line.h"
#include "model/document.h"

namespace veld {

class CVELDApp : public QApplication {
  Q_OBJECT

 public:
  // Exactly one may exist. Must be constructed before any HighGUI call, so
  // that the image window shares this application and its event loop.
  CVELDApp(int& argc, char** argv);

  // Runs the main dialog until it ends. Returns false: the process ends then.
  // Once the dialog is up, `images` (narrow paths) open in order as
  // "OpenImageFile" opens a file, then `annotations` load as "OpenXML" loads
  // one, with the same messages.
  bool InitInstance(const std::vector<std::string>& images = {},
                    const std::vector<std::string>& annotations = {});
  // The same for what the command line asks (kOpen): its files as above, or
  // its job (CVELDDlg::OpenJobFolder, OpenJobImages).
  bool InitInstance(const CommandLine& command);

  Document& document() { return document_; }

 private:
  Document document_;
};

}  // namespace veld

#endif  // VELD_APP_CVELD_APP_H_
