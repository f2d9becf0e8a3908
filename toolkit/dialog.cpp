/*
 * Finds controls by a numeric dynamic property, searching all descendants, and reduces the modal
 * result to two codes.
 */
#include "toolkit/dialog.h"

#include <QVariant>

namespace veld {

Dialog::Dialog(QWidget* parent) : QDialog(parent) {}

QWidget* Dialog::GetDlgItem(int id) const {
  const auto children = findChildren<QWidget*>();
  for (QWidget* child : children) {
    const QVariant value = child->property(kControlIdProperty);
    // An absent property converts to 0, so without isValid() id 0 would match an untagged child.
    if (value.isValid() && value.toInt() == id) return child;
  }
  return nullptr;
}

void Dialog::EnableDlgItem(int id, bool enable) const {
  if (QWidget* item = GetDlgItem(id)) item->setEnabled(enable);
}

int Dialog::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

}  // namespace veld
