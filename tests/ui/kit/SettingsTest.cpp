// The settings kept from one run to the next: one key rule, controls and
// window places written and read back, and the tests' own scratch file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <memory>

#include "uSettings.h"
#include "uWaitLimit.h"

namespace {

// A window with one control of every kind the settings keep.
struct TChoicesWindow {
  // Declared before the controls, which take it as parent in their initialisers. It deletes them,
  // so the raw pointers own nothing.
  QWidget Window;
  QComboBox* Choice = new QComboBox(&Window);
  QComboBox* Size = new QComboBox(&Window);
  QSpinBox* Count = new QSpinBox(&Window);
  QDoubleSpinBox* Seconds = new QDoubleSpinBox(&Window);
  QCheckBox* Loop = new QCheckBox(&Window);

  TChoicesWindow() {
    // Object names form the keys, here "frmChoices/cbChoice", so a second instance finds what the
    // first one saved.
    Window.setObjectName("frmChoices");
    Choice->setObjectName("cbChoice");
    Choice->addItems({"linear", "smooth", "ping-pong"});
    Size->setObjectName("cbSize");
    // Only an editable box can take text outside its list, such as "1000x600"; Choice stays
    // limited to its three items.
    Size->setEditable(true);
    Size->addItems({"640x480", "1920x1080"});
    Count->setObjectName("seCount");
    Count->setRange(1, 60);
    Seconds->setObjectName("seSeconds");
    Seconds->setRange(0.1, 60);
    Loop->setObjectName("cbLoop");
  }
  void Save() const { SaveControls(Window, {Choice, Size, Count, Seconds, Loop}); }
  void Restore() const { RestoreControls(Window, {Choice, Size, Count, Seconds, Loop}); }
};

TEST(Settings, EveryKeyIsTheWindowsNameThenTheSettingsName) {
  QWidget window;
  window.setObjectName("frmExportImage");
  EXPECT_EQ(SettingKey(window, "cbFormat"), "frmExportImage/cbFormat");
  WriteSetting(window, "Folder", "/tmp/pictures");
  // Reads through a separately opened settings object, which checks the full key apart from the
  // helper that built it.
  EXPECT_EQ(OpenSettings()->value("frmExportImage/Folder").toString(), "/tmp/pictures");
  EXPECT_EQ(ReadSetting(window, "Folder").toString(), "/tmp/pictures");
  EXPECT_EQ(ReadSetting(window, "Nothing", 7).toInt(), 7);
}

TEST(Settings, TestsNeverTouchTheUsersOwnSettings) {
  const QString file = OpenSettings()->fileName();
  EXPECT_FALSE(file.startsWith(QDir::homePath() + "/.config")) << file.toStdString();
  QWidget window;
  window.setObjectName("frmAnywhere");
  // Holds only if settings written by earlier tests are gone, since an invalid QVariant means the
  // key has no value.
  EXPECT_FALSE(ReadSetting(window, "Geometry").isValid()) << "every test starts with none";
}

TEST(Settings, ControlsComeBackAsTheyWereLeft) {
  {
    // The inner scope destroys this window before the next is built, so the values can only come
    // back through the settings. Each differs from a new window's state (linear, 640x480, 1, 0.1,
    // unchecked), so a Restore that did nothing would fail every check.
    TChoicesWindow left;
    left.Choice->setCurrentText("ping-pong");
    left.Size->setCurrentText("1000x600");
    left.Count->setValue(12);
    left.Seconds->setValue(4.5);
    left.Loop->setChecked(true);
    left.Save();
  }
  TChoicesWindow next;
  next.Restore();
  EXPECT_EQ(next.Choice->currentText(), "ping-pong");
  EXPECT_EQ(next.Size->currentText(), "1000x600") << "an editable box takes any text";
  EXPECT_EQ(next.Count->value(), 12);
  EXPECT_EQ(next.Seconds->value(), 4.5);
  EXPECT_TRUE(next.Loop->isChecked());
}

TEST(Settings, AValueAControlCannotShowLeavesItAsItIs) {
  TChoicesWindow window;
  window.Choice->setCurrentText("smooth");
  WriteSetting(window.Window, "cbChoice", "no such ease");
  // As a number "many" converts to 0, which the range would raise to 1; the expected 30 shows that
  // the value is refused, not converted.
  WriteSetting(window.Window, "seCount", "many");
  // Set after the bad value is written and never saved, so Restore still meets "many" in the
  // settings.
  window.Count->setValue(30);
  window.Restore();
  EXPECT_EQ(window.Choice->currentText(), "smooth");
  EXPECT_EQ(window.Count->value(), 30);
  EXPECT_FALSE(window.Loop->isChecked()) << "nothing remembered for it";
}

TEST(Settings, AWindowComesBackWhereItWasAndAsLarge) {
  const QRect left(120, 90, 420, 310);
  {
    QWidget window;
    window.setObjectName("frmPlace");
    // Besides reporting that there is no place to restore, this call is what gets the place kept:
    // nothing later in the block saves it explicitly.
    EXPECT_FALSE(KeepWindowPlace(window)) << "nothing remembered yet";
    EXPECT_FALSE(WindowPlaceRemembered(window));
    window.setGeometry(left);
    window.show();
    // The window must really be on screen before it is hidden, so that a shown window's place is
    // what gets remembered.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, WaitLimitMilliseconds));
    window.hide();
  }
  QWidget window;
  window.setObjectName("frmPlace");
  EXPECT_TRUE(WindowPlaceRemembered(window));
  EXPECT_TRUE(KeepWindowPlace(window));
  EXPECT_EQ(window.geometry(), left);
}

TEST(Settings, AWindowThatKeepsOnlyItsSizeIsPlacedByItsOwner) {
  {
    QWidget window;
    window.setObjectName("frmZoom");
    KeepWindowPlace(window, TKeptPlace::kpSize);
    window.setGeometry(200, 150, 500, 333);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, WaitLimitMilliseconds));
    window.close();
  }
  QWidget window;
  window.setObjectName("frmZoom");
  // A place unlike the first window's, to tell the two sources apart: the result keeps 10, 20 from
  // here and takes 500 by 333 from the settings, not 200, 150 or 100 by 100.
  window.setGeometry(10, 20, 100, 100);
  EXPECT_TRUE(KeepWindowPlace(window, TKeptPlace::kpSize));
  EXPECT_EQ(window.geometry(), QRect(10, 20, 500, 333));
}

}  // namespace
