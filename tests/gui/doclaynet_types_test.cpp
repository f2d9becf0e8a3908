// The type dialog offering DocLayNet's eleven classes instead of the
// seventeen types: its radio buttons, each class's own letter, and the type
// a choice gives, which COCO writes as that class.
#include <QRadioButton>

#include <cctype>
#include <set>

#include "app/select_type.h"
#include "app/type_dialog_chooser.h"
#include "app/type_set_setting.h"
#include "formats/coco_categories.h"
#include "gui/main_dialog_fixture.h"
#include "model/doclaynet_types.h"

namespace veld {
namespace {

// The class's key, as its letter stands in the shown text.
Qt::Key KeyOf(const DocLayNetClass& entry) {
  // Qt's letter keys run in order from Key_A, so the distance from 'A' picks the key: 'c' becomes
  // 'C', 2 past 'A', which gives Key_C.
  return static_cast<Qt::Key>(Qt::Key_A + (std::toupper(entry.accessKey) - 'A'));
}

TEST(DocLayNetTypeDialog, OffersTheElevenClassesEachWithALetterOfItsOwn) {
  SelectType dialog(nullptr, TypeSet::kDocLayNet);
  std::set<QString> letters;
  for (const DocLayNetClass& entry : kDocLayNetClasses) {
    QAbstractButton* radio = Radio(&dialog, entry.id);
    ASSERT_NE(radio, nullptr) << entry.name;
    // Only the copy that text() returns loses its '&'; the button keeps the marker, which the
    // mnemonic below is read from.
    EXPECT_EQ(radio->text().remove('&').toStdString(), entry.name);
    const QKeySequence mnemonic = QKeySequence::mnemonic(radio->text());
    ASSERT_FALSE(mnemonic.isEmpty()) << entry.name;
    // insert() reports false in second when an earlier class already took this key sequence.
    EXPECT_TRUE(letters.insert(mnemonic.toString()).second) << entry.name << " shares its letter";
    // Qt makes radio buttons exclusive among those with the same parent, so one parent lets a
    // choice clear the others.
    EXPECT_EQ(radio->parentWidget(), Radio(&dialog, 1)->parentWidget()) << "one group";
  }
  EXPECT_EQ(Radio(&dialog, kDocLayNetClassCount + 1), nullptr) << "no twelfth";
}

TEST(DocLayNetTypeDialog, EachLetterChoosesItsClassAndItsTypeIsOfThatClassInCoco) {
  QWidget owner;
  SetTypeSetForRun(TypeSet::kDocLayNet);
  TypeDialogChooser chooser(&owner);
  const CategorySet coco = CategorySet::DocLayNet();
  for (const DocLayNetClass& entry : kDocLayNetClasses) {
    for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::AltModifier}) {
      SCOPED_TRACE(std::string(entry.name) + (modifiers ? " with Alt" : ""));
      // Armed before ChooseType(), which returns only once its dialog has closed: the polling
      // timer fires while that dialog runs and presses the keys there.
      auto handled = gui::OnNextModal([&](QWidget* modal) {
        auto* shown = qobject_cast<SelectType*>(modal);
        ASSERT_NE(shown, nullptr);
        gui::PressKey(shown, KeyOf(entry), modifiers);
        EXPECT_TRUE(Radio(shown, entry.id)->isChecked());
        gui::PressKey(shown, Qt::Key_Return);
      });
      const TypeChoice choice = chooser.ChooseType();
      EXPECT_TRUE(*handled);
      EXPECT_TRUE(choice.confirmed);
      // A choice without a type name is told by its number, which is turned into a name so that
      // both forms compare alike.
      const std::string type =
          choice.typeName.empty() ? RegionTypeName(choice.number) : choice.typeName;
      EXPECT_EQ(type, entry.typeName);
      EXPECT_EQ(coco.IdOf(type), entry.id);
    }
  }
  // The setting outlasts this test, so tests later in the same process would otherwise get the
  // DocLayNet classes.
  SetTypeSetForRun(TypeSet::kSeventeen);
}

}  // namespace
}  // namespace veld
