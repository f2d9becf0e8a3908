// The About box.
#ifndef VELD_APP_CABOUT_DLG_H_
#define VELD_APP_CABOUT_DLG_H_

#include "toolkit/dialog.h"
#include "ui_about_dialog.h"

namespace veld {

// The constructor must run setupUi before it touches a label, since that call creates the widgets
// ui_ points to.
class CAboutDlg : public Dialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

 private:
  Ui::AboutDialog ui_;
};

}  // namespace veld

#endif  // VELD_APP_CABOUT_DLG_H_
