// Steps on the dialogs that a command opens one after another, and what a
// person sees in a file dialog.
#ifndef VELD_TESTS_GUI_DIALOG_STEPS_H_
#define VELD_TESTS_GUI_DIALOG_STEPS_H_

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include "gui/gui_driver.h"

namespace veld::gui {

using Step = std::function<void(QWidget*)>;

// Runs `steps` on the modal dialogs that follow one another, in order.
inline void OnModals(std::vector<Step> steps,
                     std::shared_ptr<int> done = std::make_shared<int>(0)) {
  if (steps.empty()) return;
  Step first = steps.front();
  steps.erase(steps.begin());
  OnNextModal([=](QWidget* modal) {
    OnModals(steps, done);  // armed before this dialog goes away
    first(modal);
    ++*done;
  });
}

// Answers a message box with `button`, keeping its text and whether that
// button was the default one.
inline Step Answer(QMessageBox::StandardButton button, QString* text = nullptr,
                   bool* wasDefault = nullptr) {
  return [=](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "a message box";
    ASSERT_NE(box->button(button), nullptr)
        << "a message box with that button: " << box->text().toStdString();
    if (text != nullptr) *text = box->text();
    if (wasDefault != nullptr) {
      *wasDefault = static_cast<QAbstractButton*>(box->defaultButton()) == box->button(button);
    }
    Click(box->button(button));
  };
}

inline Step PressEscape() {
  return [](QWidget* modal) { PressKey(modal, Qt::Key_Escape); };
}

// Types `text` as the name of a file dialog and clicks its accept button
// once, for a name after which the dialog stays open (a folder it opens).
// gui::ChooseFile is for a name that the dialog takes.
inline void TypeAndAccept(QWidget* fileDialog, const QString& text) {
  auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* buttons = fileDialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(name, nullptr);
  ASSERT_NE(buttons, nullptr);
  name->setCompleter(nullptr);
  name->setText(text);
  for (QAbstractButton* button : buttons->buttons()) {
    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) Click(button);
  }
}

// The entries of a file dialog's file type list, as the person reads them.
inline QStringList FileTypes(QWidget* fileDialog) {
  QStringList texts;
  auto* types = fileDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  if (types == nullptr) return texts;
  for (int i = 0; i < types->count(); ++i) texts << types->itemText(i);
  return texts;
}

// The entry of the file type list that is shown.
inline QString ShownFileType(QWidget* fileDialog) {
  auto* types = fileDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  return types != nullptr ? types->currentText() : QString();
}

// The names a file dialog's list shows for its folder.
inline QStringList ListedNames(QWidget* fileDialog) {
  QStringList names;
  auto* list = fileDialog->findChild<QListView*>(QStringLiteral("listView"));
  if (list == nullptr || list->model() == nullptr) return names;
  const QAbstractItemModel* model = list->model();
  for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
    names << model->index(row, 0, list->rootIndex()).data().toString();
  }
  return names;
}

}  // namespace veld::gui

#endif  // VELD_TESTS_GUI_DIALOG_STEPS_H_
