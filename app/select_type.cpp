#include "app/select_type.h"

#include <QRadioButton>

#include "marking/region_types.h"

namespace veld {

SelectType::SelectType(QWidget* parent) : Dialog(parent) {
  ui_.setupUi(this);
  setObjectName(QStringLiteral("SelectType"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(size());
  for (const RegionTypeEntry& type : kRegionTypes) {
    auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(type.radioId));
    if (radio == nullptr) continue;
    const int id = type.radioId;
    // Clicks by mouse and the arrow keys' moves within the group both arrive
    // here as clicked().
    connect(radio, &QRadioButton::clicked, this, [this, id] { OnTypeClicked(id); });
  }
}

void SelectType::OnTypeClicked(int radioId) {
  EnableDlgItem(IDOK, true);
  m_selectedType = radioId - (kFirstRadioId - 1);
}

}  // namespace veld
