#include "app/select_type.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QRadioButton>
#include <QShortcutEvent>

#include "marking/region_types.h"

namespace veld {

SelectType::SelectType(QWidget* parent) : Dialog(parent) {
  ui_.setupUi(this);
  setObjectName(QStringLiteral("SelectType"));
  // A title bar, so that the dialog can be moved off what it covers; its close
  // box cancels as Escape does.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(tr("Region type"));
  setFixedSize(size());
  for (const RegionTypeEntry& type : kRegionTypes) {
    auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(type.radioId));
    if (radio == nullptr) continue;
    const int id = type.radioId;
    // Clicks by mouse, the arrow keys' moves within the group and the types'
    // letters all arrive here as clicked().
    connect(radio, &QRadioButton::clicked, this, [this, id] { OnTypeClicked(id); });
    radio->installEventFilter(this);
  }
}

void SelectType::CheckByKey(QAbstractButton* radio) {
  radio->setFocus(Qt::ShortcutFocusReason);
  radio->click();
}

bool SelectType::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
    auto* radio = qobject_cast<QAbstractButton*>(watched);
    if (radio != nullptr && radio->isEnabled()) {
      CheckByKey(radio);
      return true;
    }
  }
  return Dialog::eventFilter(watched, event);
}

void SelectType::keyPressEvent(QKeyEvent* event) {
  // Qt answers a button's mnemonic only with Alt in a dialog. The letter
  // alone comes here, as the focused radio button does not take it; with
  // Ctrl, Alt or Meta it is some other key.
  const Qt::KeyboardModifiers others = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  if ((event->modifiers() & others) == 0) {
    for (const RegionTypeEntry& type : kRegionTypes) {
      auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(type.radioId));
      if (radio == nullptr || !radio->isEnabled()) continue;
      // The letter marked in the text, the one that Alt takes too.
      const QKeySequence mnemonic = QKeySequence::mnemonic(radio->text());
      if (!mnemonic.isEmpty() &&
          static_cast<int>(mnemonic[0] & ~Qt::KeyboardModifierMask) == event->key()) {
        CheckByKey(radio);
        return;
      }
    }
  }
  Dialog::keyPressEvent(event);
}

void SelectType::OnTypeClicked(int radioId) {
  EnableDlgItem(IDOK, true);
  m_selectedType = radioId - (kFirstRadioId - 1);
}

}  // namespace veld
