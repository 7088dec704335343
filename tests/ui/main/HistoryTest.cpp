// The main window's history: Back and Forward with their keys, Lock Image,
// the mutation strength, and a session recorded and continued.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "fGodMode.h"
#include "uGenerationReplay.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"
#include "uScratchFolder.h"

namespace {

class History : public MainWindowFixture {
 protected:
  std::vector<std::string> Grid() const {
    std::vector<std::string> genes;
    for (const TGenotype* genotype : Genotypes()) genes.push_back(genotype->AsText());
    return genes;
  }
  // A button's shortcut presses it visibly, which takes a moment: the
  // button is down from the key until its click.
  bool KeyShows(int key, Qt::KeyboardModifiers modifiers,
                const std::vector<std::string>& grid) const {
    QTest::keyClick(Window->windowHandle(), static_cast<Qt::Key>(key), modifiers);
    EXPECT_TRUE(WaitUntil(
        [&] { return !Window->Button_Back->isDown() && !Window->Button_Forward->isDown(); }));
    return Grid() == grid;
  }
};

TEST_F(History, BackShowsTheRatedGridAndPressingAgainBreedsTheSameOne) {
  EXPECT_FALSE(Window->Button_Back->isEnabled());
  EXPECT_FALSE(Window->Button_Forward->isEnabled());
  const std::vector<std::string> first = Grid();
  ClickView(2, 2);
  ClickView(7);
  Click(Window->Button_NewGeneration);
  const std::vector<std::string> second = Grid();
  ASSERT_TRUE(Window->Button_Back->isEnabled());
  EXPECT_FALSE(Window->Button_Forward->isEnabled());

  Click(Window->Button_Back);
  EXPECT_EQ(Grid(), first);
  EXPECT_EQ(View(2).Tag, 2);
  EXPECT_EQ(View(7).Tag, 1);
  EXPECT_FALSE(Window->Button_Back->isEnabled());
  EXPECT_TRUE(Window->Button_Forward->isEnabled());
  Click(Window->Button_NewGeneration);
  EXPECT_EQ(Grid(), second);

  // The keys: Ctrl+Z back, Ctrl+Y and Ctrl+Shift+Z forward.
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get(), WaitLimitMilliseconds));
  EXPECT_TRUE(KeyShows(Qt::Key_Z, Qt::ControlModifier, first));
  EXPECT_TRUE(KeyShows(Qt::Key_Y, Qt::ControlModifier, second));
  EXPECT_TRUE(KeyShows(Qt::Key_Z, Qt::ControlModifier, first));
  EXPECT_TRUE(KeyShows(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, second));
  // Nowhere to go: nothing happens.
  EXPECT_FALSE(KeyShows(Qt::Key_Y, Qt::ControlModifier, first));
  EXPECT_EQ(Grid(), second);
}

// The monitor draws the champion between the evaluation and the breeding,
// and its layout draws from the random generator: a grid bred in the window
// breeds again, apart from any window, only from where its breeding began.
TEST_F(History, EveryGridBredInTheWindowBreedsAgainFromItsPress) {
  ClickView(8, 2);
  Window->Model().SetLocked(8, true);
  for (int generation = 0; generation < 4; ++generation) {
    // Clicks views 3, 4, 5 and 6 in turn; the first press also has the two clicks on view 8.
    ClickView(generation + 3);
    Click(Window->Button_NewGeneration);
  }
  const TGenerationTree& tree = Window->Model().History();
  int bred = 0;
  for (int node = 0; node < tree.Count(); ++node) {
    const int parent = tree.Parent(node);
    // A root has no parent to breed it from again, so it is left out before BredBy is read.
    if (parent == TGenerationTree::NoNode) continue;
    const TRecordedGeneration grid = tree.Record(node);
    EXPECT_TRUE(BreedsAgainTo(tree.Record(parent), *grid.BredBy, grid.Genotypes)) << node;
    ++bred;
  }
  // One node for each press. Without this count the loop would also pass on a tree in which it
  // found nothing to compare.
  EXPECT_EQ(bred, 4);
}

// An image edited in God Mode, then bred from: Back shows the edit, as the
// grid was when it was rated.
TEST_F(History, BackShowsAnImageAsGodModeLeftIt) {
  const auto editInGodMode = [&](int image) {
    // The answer is set up before the presses below, because the modal dialog holds them up until
    // it is closed.
    AnswerModal<TfrmGodMode>([&](TfrmGodMode& godMode) {
      const QList<QScrollBar*> sliders =
          godMode.findChildren<QScrollBar*>(QRegularExpression("^ScrollBar_Link"));
      ASSERT_FALSE(sliders.isEmpty());
      // The new value lies on the other side of zero, 40 becoming -250 and 0 or -40 becoming 250,
      // so the slider really moves; Qt signals no change for a value that is already set.
      sliders.first()->setValue(sliders.first()->value() > 0 ? -250 : 250);
      godMode.reject();
    });
    Click(Window->Button_GodMode);
    ClickView(image);
  };
  ClickView(1);
  Click(Window->Button_NewGeneration);
  editInGodMode(6);
  const std::vector<std::string> edited = Grid();
  ClickView(6, 2);
  Click(Window->Button_NewGeneration);
  Click(Window->Button_Back);
  EXPECT_EQ(Grid(), edited);
  // Edited again once it has bred: the grid it was stays for its child, and
  // the edit is a branch of its own, which Back and Forward come back to.
  editInGodMode(4);
  const std::vector<std::string> editedAgain = Grid();
  const TGenerationTree& tree = Window->Model().History();
  // The first edit met a grid without children and changed it in place; the second met one with a
  // child and made a sibling. Their parent therefore has two children, where a node for each edit
  // would give it three.
  ASSERT_EQ(tree.Children(tree.Parent(Window->Model().CurrentNode())).size(), 2u);
  ClickView(4);
  Click(Window->Button_NewGeneration);
  Click(Window->Button_Back);
  EXPECT_EQ(Grid(), editedAgain);
}

// Ctrl+Z while God Mode has the focus undoes its slider change; the main
// window's Back, on the same key there, stays where it is.
TEST_F(History, CtrlZInGodModeUndoesTheSliderNotTheGrid) {
  ClickView(1);
  Click(Window->Button_NewGeneration);
  ASSERT_TRUE(Window->Button_Back->isEnabled());
  const int node = Window->Model().CurrentNode();
  const std::vector<std::string> grid = Grid();
  int positionOpened = 0;
  int positionMoved = 0;
  int positionUndone = 0;
  AnswerModal<TfrmGodMode>([&](TfrmGodMode& godMode) {
    godMode.activateWindow();
    // Not qWaitForWindowActive: a window whose transient parent is active
    // counts as active there, and the main window is.
    const bool active = WaitUntil([&] { return QApplication::activeWindow() == &godMode; });
    auto* slider = qobject_cast<QScrollBar*>(godMode.focusWidget());
    EXPECT_TRUE(active && slider) << "God Mode is active with a slider focused";
    if (!active || !slider) return godMode.reject();
    positionOpened = slider->value();
    QTest::keyClick(slider, positionOpened > 0 ? Qt::Key_PageDown : Qt::Key_PageUp);
    positionMoved = slider->value();
    // Twice: once more than there is to undo.
    QTest::keyClick(slider, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(slider, Qt::Key_Z, Qt::ControlModifier);
    positionUndone = slider->value();
    godMode.reject();
  });
  Click(Window->Button_GodMode);
  ClickView(6);
  EXPECT_NE(positionMoved, positionOpened);
  EXPECT_EQ(positionUndone, positionOpened);
  EXPECT_EQ(Window->Model().CurrentNode(), node) << "Back was pressed";
  for (int image : {0, 1, 5, 7}) EXPECT_EQ(Grid()[image], grid[image]) << image;
  EXPECT_TRUE(Window->Button_Back->isEnabled());
}

TEST_F(History, ALockedImageKeepsItsPlaceAndShowsAPadlock) {
  QAction* lock = Window->PopupMenu_Image->findChild<QAction*>("LockImage1");
  ASSERT_NE(lock, nullptr);
  ChooseFromContextMenu(&View(5), lock);
  EXPECT_TRUE(View(5).ShowsLock);
  EXPECT_TRUE(Window->Model().Locked(5));
  const QImage shown = View(5).grab().toImage();
  // The grab paints the widget itself, padlock included, and this pixel has to lie on a white part
  // of it.
  EXPECT_EQ(shown.pixelColor(16, 23), QColor(Qt::white));
  const std::string locked = Genotypes()[5]->AsText();
  for (int generation = 0; generation < 3; ++generation) {
    // Views 0, 1 and 2 are clicked but not 5, so image 5 keeps its place by the lock and not by
    // its fitness.
    ClickView(generation);
    Click(Window->Button_NewGeneration);
    EXPECT_EQ(Genotypes()[5]->AsText(), locked) << generation;
    EXPECT_TRUE(View(5).ShowsLock);
  }
  ChooseFromContextMenu(&View(5), lock);
  EXPECT_FALSE(View(5).ShowsLock);
  EXPECT_FALSE(Window->Model().Locked(5));
}

TEST_F(History, TheMutationStrengthIsChosenAndComesBackWithItsGeneration) {
  QComboBox* strength = Window->cbMutationStrength;
  EXPECT_EQ(strength->currentText(), "normal");
  EXPECT_EQ(Window->Population().ConnectionSplitChance, 0.06);
  strength->setFocus();
  // The list runs gentle, normal, wild: one key down from normal gives wild, and two up from there
  // give gentle. The population takes the new chance at once, without waiting for a press.
  QTest::keyClick(strength, Qt::Key_Down);
  EXPECT_EQ(strength->currentText(), "wild");
  EXPECT_EQ(Window->Population().ConnectionSplitChance, 0.12);
  ClickView(1);
  Click(Window->Button_NewGeneration);
  QTest::keyClick(strength, Qt::Key_Up);
  QTest::keyClick(strength, Qt::Key_Up);
  EXPECT_EQ(strength->currentText(), "gentle");
  Click(Window->Button_Back);
  // Gentle was chosen after the press, so going back drops it for the strength with which this
  // grid was bred from.
  EXPECT_EQ(strength->currentText(), "wild");
  EXPECT_EQ(Window->Model().MutationStrength(), TMutationStrength::Wild);
}

TEST_F(History, ARecordedSessionIsOfferedAtTheNextStartAndComesBackExactly) {
  TScratchFolder folder;
  ASSERT_TRUE(folder.IsCurrent());
  const std::string file = folder.FilePath("data/history.sqlite").toStdString();
  Window->StartHistory(file);
  EXPECT_FALSE(Window->Button_Continue->isVisibleTo(Window.get()));
  ClickView(3);
  Click(Window->Button_NewGeneration);
  ClickView(4, 2);
  Click(Window->Button_NewGeneration);
  // This click comes after the last press, so it has to be recorded without a breeding to carry
  // it.
  ClickView(9);
  const std::vector<std::string> left = Grid();

  // The old window goes first; the assignment alone would build the new one while the old still
  // existed.
  Window.reset();
  Window = std::make_unique<TfrmVisaro>();
  Window->StartHistory(file);
  ASSERT_TRUE(Window->Button_Continue->isVisibleTo(Window.get()));
  // The starting grid is generation 1, and two presses make it 3.
  EXPECT_EQ(Window->Button_Continue->text(), "Continue where\nyou left off\n(generation 3)");
  EXPECT_EQ(Window->Label_HistoryStatus->text(), "");
  Click(Window->Button_Continue);
  EXPECT_FALSE(Window->Button_Continue->isVisibleTo(Window.get()));
  EXPECT_EQ(Grid(), left);
  EXPECT_EQ(View(9).Tag, 1);
}

TEST_F(History, ADamagedOrUnwritableHistoryIsSaidOnceInTheStatusLine) {
  TScratchFolder folder;
  ASSERT_TRUE(folder.IsCurrent());
  {
    // The inner block closes the file, so its bytes are written out before StartHistory gets the
    // path. A run of 5000 x is no SQLite database, which begins with a fixed header.
    QFile damaged(folder.FilePath("history.sqlite"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(5000, 'x'));
  }
  Window->StartHistory(folder.FilePath("history.sqlite").toStdString());
  EXPECT_TRUE(Window->Label_HistoryStatus->text().contains("moved to"))
      << Window->Label_HistoryStatus->text().toStdString();
  EXPECT_TRUE(Window->HistoryRecorder()->Recording());

  Window.reset();
  Window = std::make_unique<TfrmVisaro>();
  {
    // A plain file takes the name that the path below needs for a folder, so no database can be
    // created there.
    QFile blocker(folder.FilePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  Window->StartHistory(folder.FilePath("blocked/history.sqlite").toStdString());
  EXPECT_TRUE(Window->Label_HistoryStatus->text().startsWith("The history is not recorded"));
  ClickView(0);
  Click(Window->Button_NewGeneration);
  // Breeding does not depend on the recording: one press still leads from generation 1 to 2.
  EXPECT_EQ(Window->Model().GenerationNumber(), 2);
}

}  // namespace
