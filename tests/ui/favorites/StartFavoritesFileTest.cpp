// The favourites file the program picks at start-up from the real folders:
// the current folder, $HOME and the data folder QStandardPaths names.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <ostream>
#include <string>

#include "uFavoritesStore.h"
#include "uScratchFolder.h"
#include "uStartOptions.h"

namespace {

// The paths are relative because the scratch folder is not known until a test runs; Below makes
// them absolute.
struct TStartCase {
  const char* Name;
  // Below the scratch folder, which holds home/, home/art/ and data/.
  const char* StartFolder;
  bool StoreInStartFolder;
  const char* Option;
  // Below the scratch folder.
  const char* Expected;
  bool MakesTheDataFolder;
};

void PrintTo(const TStartCase& row, std::ostream* out) {
  *out << row.Name;
}

// A start in home without a store goes to the data folder, but a store lying in home wins.
// Starting in home/art uses that folder even without a store. A relative option counts from the
// start folder, so art/mine.xml from home gives home/art/mine.xml.
const TStartCase StartCases[] = {
    {"FromHome", "home", false, "", "data/Visaro/Images.xml", true},
    {"FromHomeWithAStore", "home", true, "", "home/Images.xml", false},
    {"FromAnotherFolder", "home/art", false, "", "home/art/Images.xml", false},
    {"FromHomeWithTheOption", "home", false, "art/mine.xml", "home/art/mine.xml", false},
};

class StartFavoritesFileTest : public testing::TestWithParam<TStartCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FScratch.IsCurrent());
    // The folder data/Visaro is not made here, so finding it after the call shows that the call
    // made it.
    for (const char* folder : {"home/art", "data"})
      ASSERT_TRUE(QDir(FScratch.Path()).mkpath(folder));
    FPreviousHome = qgetenv("HOME");
    FPreviousDataHome = qgetenv("XDG_DATA_HOME");
    FPreviousName = QCoreApplication::applicationName();
    qputenv("HOME", Below("home").toLocal8Bit());
    qputenv("XDG_DATA_HOME", Below("data").toLocal8Bit());
    // QStandardPaths appends the application name to the data folder, hence data/Visaro in the
    // first row.
    QCoreApplication::setApplicationName("Visaro");
  }
  void TearDown() override {
    UseFavoritesStore("");
    QCoreApplication::setApplicationName(FPreviousName);
    qputenv("HOME", FPreviousHome);
    // qgetenv gives an empty array for an unset variable, so that case is restored by unsetting it
    // again.
    if (FPreviousDataHome.isEmpty())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", FPreviousDataHome);
  }

  // Symbolic links in the scratch folder's path are resolved, as they are in the current folder
  // the system reports. Name is appended unresolved, so it may name a file that does not exist
  // yet.
  QString Below(const QString& name) const {
    return QDir(FScratch.Path()).canonicalPath() + "/" + name;
  }

 private:
  TScratchFolder FScratch;
  QByteArray FPreviousHome;
  QByteArray FPreviousDataHome;
  QString FPreviousName;
};

TEST_P(StartFavoritesFileTest, PicksTheFileAndMakesItTheStores) {
  const TStartCase& row = GetParam();
  if (row.StoreInStartFolder) {
    // Opening for writing creates an empty file, which is closed at the end of the block; its
    // presence alone has to decide the choice.
    QFile store(Below(row.StartFolder) + "/Images.xml");
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir::setCurrent(Below(row.StartFolder)));

  const std::string file = UseStartFavoritesFile({row.Option});

  EXPECT_EQ(file, Below(row.Expected).toStdString());
  EXPECT_EQ(FavoritesStorePath(), file);
  EXPECT_EQ(QDir(Below("data/Visaro")).exists(), row.MakesTheDataFolder);
}

INSTANTIATE_TEST_SUITE_P(StartFolders, StartFavoritesFileTest, testing::ValuesIn(StartCases),
                         [](const testing::TestParamInfo<TStartCase>& row) {
                           return std::string(row.param.Name);
                         });

}  // namespace
