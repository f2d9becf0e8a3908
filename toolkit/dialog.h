// A modal dialog whose controls are addressed by the numeric ids of its
// template, the way the commands of the tool enable and disable buttons.
#ifndef VELD_TOOLKIT_DIALOG_H_
#define VELD_TOOLKIT_DIALOG_H_

#include <QDialog>

namespace veld {

// Results of DoModal.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class Dialog : public QDialog {
  Q_OBJECT

 public:
  // Name of the dynamic property that carries a control's id in the .ui files.
  static constexpr const char* kControlIdProperty = "controlId";

  explicit Dialog(QWidget* parent = nullptr);

  // The child control whose template id is `id`, or nullptr.
  QWidget* GetDlgItem(int id) const;
  // Enables or disables the control `id`; does nothing when there is none.
  void EnableDlgItem(int id, bool enable) const;

  // Runs the dialog in its own modal loop; IDOK when it was accepted,
  // IDCANCEL otherwise.
  int DoModal();
};

}  // namespace veld

#endif  // VELD_TOOLKIT_DIALOG_H_
