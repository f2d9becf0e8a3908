#include "toolkit/file_dialog.h"

#include <gtest/gtest.h>

namespace veld {
namespace {

TEST(NameFiltersFromFilterString, KeepsTheEntriesInOrder) {
  const struct {
    QString filter;
    QStringList expected;
  } cases[] = {
      {"jpeg(*.jpg)|*.jpg|All files(*.*)|*.*||", {"jpeg(*.jpg)", "All files(*.*)"}},
      {"MyType Files (*.xml)|*.xml|All Files (*.*)|*.*||",
       {"MyType Files (*.xml)", "All Files (*.*)"}},
      {"Pictures|*.png|", {"Pictures (*.png)"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameFiltersFromFilterString(c.filter), c.expected) << c.filter.toStdString();
  }
}

}  // namespace
}  // namespace veld
