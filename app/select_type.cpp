#include "app/select_type.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QRadioButton>
#include <QShortcutEvent>

#include <vector>

#include "model/doclaynet_types.h"
#include "model/region_types.h"

namespace veld {

namespace {

// The template's three columns and six rows, in pixels (its dialog units at
// 1.75 px across and 1.625 px down): each radio button reaches to the next
// column.
constexpr int kColumnX[3] = {12, 138, 292};
constexpr int kColumnWidth[3] = {120, 150, 140};
constexpr int kRowY[6] = {44, 68, 94, 145, 184, 223};
constexpr int kRadioHeight = 20;

// The button text with "&" before its key letter: Qt underlines that
// letter, and it chooses the type, with or without Alt.
QString WithAccessKey(const char* buttonText, char accessKey) {
  QString text = QString::fromUtf8(buttonText);
  const int at = text.indexOf(QLatin1Char(accessKey));
  if (at >= 0) text.insert(at, QLatin1Char('&'));
  return text;
}

struct TypeRadio {
  int radioId;
  QString text;
  int column;
  int y;  // its top, in pixels
};

// DocLayNet's classes have no groups to set apart: evenly spaced rows.
constexpr int kEvenRowStep = 25;

// The radio buttons of a set, in the order of its table. DocLayNet's eleven
// classes go down the three columns of the first four rows, in its order.
std::vector<TypeRadio> RadiosOf(TypeSet set) {
  std::vector<TypeRadio> radios;
  if (set == TypeSet::kDocLayNet) {
    for (const DocLayNetClass& entry : kDocLayNetClasses) {
      const int at = entry.id - 1;
      radios.push_back({kFirstRadioId + at, WithAccessKey(entry.name, entry.accessKey), at / 4,
                        kRowY[0] + kEvenRowStep * (at % 4)});
    }
    return radios;
  }
  for (const RegionTypeEntry& type : kRegionTypes) {
    radios.push_back({type.radioId, WithAccessKey(type.buttonText, type.accessKey), type.column,
                      kRowY[type.row]});
  }
  return radios;
}

}  // namespace

void SelectType::AddTypeRadios() {
  // Made in the order of the table, after OK: the order in which the focus
  // goes through them, as in the template.
  for (const TypeRadio& type : RadiosOf(set_)) {
    auto* radio = new QRadioButton(type.text, this);
    radio->setObjectName(QStringLiteral("radio%1").arg(type.radioId));
    radio->setProperty(kControlIdProperty, type.radioId);
    radio->setGeometry(kColumnX[type.column], type.y, kColumnWidth[type.column], kRadioHeight);
    radioIds_.push_back(type.radioId);
  }
}

SelectType::SelectType(QWidget* parent, TypeSet set) : Dialog(parent), set_(set) {
  ui_.setupUi(this);
  AddTypeRadios();
  setObjectName(QStringLiteral("SelectType"));
  // A title bar, so that the dialog can be moved off what it covers; its close
  // box cancels as Escape does.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(tr("Region type"));
  setFixedSize(size());
  for (const int id : radioIds_) {
    auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(id));
    if (radio == nullptr) continue;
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
    for (const int id : radioIds_) {
      auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(id));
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
