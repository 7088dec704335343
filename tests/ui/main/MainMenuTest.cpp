// The menu bar: its commands with the desktop's keys, every key of the main
// window doing one thing, the image its image commands act on, and the
// manual the Help menu opens.
#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFragment>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <functional>
#include <map>

#include "fAnimate.h"
#include "fExportImage.h"
#include "fExports.h"
#include "fManual.h"
#include "uCarriedGenes.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

// What Qt says when two commands share a key, and it does neither.
QStringList AmbiguityWarnings;
// Qt takes a plain function pointer here, with no room for a captured object, which is why the
// list is global. While it is installed, other messages are dropped, not passed on to the previous
// handler.
void RecordAmbiguity(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
  if (type == QtWarningMsg && text.contains("Ambiguous", Qt::CaseInsensitive))
    AmbiguityWarnings << text;
}

// Adds to the main window fixture a watch for ambiguous shortcuts and the helpers that find
// commands by object name, press keys and open an image's menu.
class MainMenu : public MainWindowFixture {
 protected:
  void SetUp() override {
    // The window is built before the recorder goes in, so the list holds just what the test itself
    // provokes.
    MainWindowFixture::SetUp();
    AmbiguityWarnings.clear();
    FPreviousHandler = qInstallMessageHandler(RecordAmbiguity);
  }
  void TearDown() override {
    // The handler is process-wide, so it is put back before the window goes. A popup a failed test
    // left open is closed too, since it would keep grabbing the input.
    qInstallMessageHandler(FPreviousHandler);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    MainWindowFixture::TearDown();
  }

  // Searches all descendants of the window. A missing name is recorded as a failure but does not
  // stop the test: the caller gets null, and one that cannot go on without the object has to
  // assert.
  template <class T = QAction>
  T* Named(const char* name) const {
    auto* found = Window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Shortcuts and focus need the active window, and activation arrives later through the event
  // loop, hence the wait. The assertion leaves just this helper; the test that called it goes on.
  void Activate() const {
    Window->activateWindow();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == Window.get(); }, 30000));
  }
  // Sent to the window's handle and not to a chosen widget, so the key takes the route of a real
  // keystroke: shortcuts are tried first, then the widget with the focus gets it.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QTest::keyClick(Window->windowHandle(), key, modifiers);
  }
  // Opens the image's pop-up menu as a right click does, and closes it
  // without choosing anything.
  void OpenAndCloseImageMenu(int index) const {
    // The event carries the point twice, in the view's own coordinates and in the screen's.
    const QPoint centre = View(index).rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, View(index).mapToGlobal(centre));
    // sendEvent returns after the view has handled the event, so the next line finds the menu
    // already open. This works as long as the menu opens without waiting in an event loop of its
    // own.
    QApplication::sendEvent(&View(index), &event);
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  }
  // True when all four commands are enabled; one disabled command is enough for false, and the
  // names after it are then not looked up.
  bool ImageCommandsOffered() const {
    bool offered = true;
    for (const char* name :
         {"Action_SaveImage", "Action_ExportImage", "Action_Animate", "Action_Copy"})
      offered = offered && Named(name)->isEnabled();
    return offered;
  }

 private:
  QtMessageHandler FPreviousHandler = nullptr;
};

// "Name=caption [first key]" for every item, "-" for a separator.
std::vector<std::string> ItemsOf(const QMenu& menu) {
  std::vector<std::string> items;
  for (const QAction* action : menu.actions()) {
    if (action->isSeparator()) {
      items.push_back("-");
      continue;
    }
    // The object name is part of the text, so a renamed action fails the comparison as a changed
    // caption does.
    QString item = action->objectName() + "=" + action->text();
    // shortcut() gives the first of an action's keys; further ones do not show here. Portable text
    // keeps the spelling the same in every language.
    if (!action->shortcut().isEmpty())
      item += " [" + action->shortcut().toString(QKeySequence::PortableText) + "]";
    items.push_back(item.toStdString());
  }
  return items;
}
using TItems = std::vector<std::string>;

TEST_F(MainMenu, ListsItsCommandsWithTheDesktopsKeys) {
  auto* bar = Named<QMenuBar>("MainMenu");
  ASSERT_NE(bar, nullptr);
  TItems titles;
  for (const QAction* menu : bar->actions())
    titles.push_back((menu->menu()->objectName() + "=" + menu->text()).toStdString());
  EXPECT_EQ(titles,
            TItems({"Menu_File=Fi&le", "Menu_Edit=&Edit", "Menu_View=&View", "Menu_Help=&Help"}));
  // The platform's first key for the command, else the one the window
  // always had.
  const auto first = [](QKeySequence::StandardKey key, const char* kept = "") {
    // value(0, ...) falls back to the kept key when the platform binds none: where Quit has no
    // standard key, the expected text is Ctrl+Q.
    return QKeySequence::keyBindings(key)
        .value(0, QKeySequence(kept))
        .toString(QKeySequence::PortableText)
        .toStdString();
  };
  EXPECT_EQ(ItemsOf(*Named<QMenu>("Menu_File")),
            TItems({"Action_Open=&Open… [" + first(QKeySequence::Open) + "]",
                    "Action_SaveImage=&Save Image [" + first(QKeySequence::Save) + "]",
                    "Action_ExportImage=&Export Image… [Ctrl+Shift+E]",
                    "Action_ExportGallery=Export &Gallery…", "-",
                    "Action_Quit=&Quit [" + first(QKeySequence::Quit, "Ctrl+Q") + "]"}));
  EXPECT_EQ(ItemsOf(*Named<QMenu>("Menu_Edit")),
            TItems({"Action_Undo=&Undo (Back) [" + first(QKeySequence::Undo) + "]",
                    "Action_Redo=&Redo (Forward) [" + first(QKeySequence::Redo) + "]", "-",
                    "Action_Copy=&Copy [" + first(QKeySequence::Copy) + "]",
                    "Action_Paste=&Paste [" + first(QKeySequence::Paste) + "]", "-",
                    "Action_ClearClicks=C&lear Clicks"}));
  EXPECT_EQ(
      ItemsOf(*Named<QMenu>("Menu_View")),
      TItems({"HistoryWindow1=History &Window… [Ctrl+H]",
              "Action_FitnessMonitor=Fitness &Monitor [Ctrl+M]", "Action_Favorites=&Favorites…",
              "ExportsWindow1=E&xports Window… [Ctrl+E]", "-", "Action_Animate=A&nimate…"}));
  EXPECT_EQ(ItemsOf(*Named<QMenu>("Menu_Help")),
            TItems({"Action_Manual=Visaro &Manual [" + first(QKeySequence::HelpContents) + "]",
                    "About1=&About Visaro"}));
  // The keys the window always had stay, beside the platform's.
  EXPECT_TRUE(Named("Action_Undo")->shortcuts().contains(QKeySequence("Ctrl+Z")));
  // Looked up in shortcuts(), because ItemsOf shows the first key alone and the platform's own may
  // stand there.
  EXPECT_TRUE(Named("Action_Redo")->shortcuts().contains(QKeySequence("Ctrl+Shift+Z")));
  EXPECT_TRUE(Named("Action_Redo")->shortcuts().contains(QKeySequence("Ctrl+Y")));
  // The buttons stay, and the Help button's menu offers the manual too.
  for (const char* button : {"Button_Back", "Button_Forward", "Button_FitnessMonitor",
                             "Button_Favorites", "Button_Help", "Button_History"})
    EXPECT_TRUE(Named<QAbstractButton>(button)->isVisible()) << button;
  EXPECT_EQ(ItemsOf(*Named<QMenu>("PopupMenu_Help")),
            TItems({"Action_Manual=Visaro &Manual [" + first(QKeySequence::HelpContents) + "]",
                    "About1=&About Visaro"}));
}

// Every key the window listens to, with what grabs it: actions' shortcuts,
// buttons' keys and mnemonics, the labels' mnemonics, stray shortcuts and
// the menu bar's titles.
std::multimap<QString, QString> KeysOfTheWindow(QWidget& window, QMenuBar& bar) {
  // A multimap, so that two owners of one key are both kept and the clash can be reported with
  // their names.
  std::multimap<QString, QString> keys;
  // Objects without a key are left out, or they would all meet under the empty text and look like
  // a clash.
  const auto add = [&](const QKeySequence& key, const QString& owner) {
    if (!key.isEmpty()) keys.emplace(key.toString(QKeySequence::PortableText), owner);
  };
  // Finds an action wherever in the window its parent is, and takes all its keys, not just the one
  // its menu shows.
  for (QAction* action : window.findChildren<QAction*>())
    for (const QKeySequence& key : action->shortcuts()) add(key, action->objectName());
  // A button's shortcut() also covers the mnemonic in its caption, because setting the text sets
  // the shortcut. Buttons the menu bar itself owns are skipped.
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
    if (button->parentWidget() != &bar) add(button->shortcut(), button->objectName());
  // A mnemonic in a label works just when the label has a buddy to pass the focus to; without one,
  // the letter grabs nothing.
  for (QLabel* label : window.findChildren<QLabel*>())
    if (label->buddy()) add(QKeySequence::mnemonic(label->text()), label->objectName());
  for (QShortcut* shortcut : window.findChildren<QShortcut*>())
    for (const QKeySequence& key : shortcut->keys()) add(key, shortcut->objectName());
  // A title is listed by its caption, so a clash reads like "&Edit, Button_X".
  for (QAction* menu : bar.actions()) add(QKeySequence::mnemonic(menu->text()), menu->text());
  return keys;
}

TEST_F(MainMenu, EveryKeyOfTheWindowDoesOneThing) {
  const std::multimap<QString, QString> keys =
      KeysOfTheWindow(*Window, *Named<QMenuBar>("MainMenu"));
  // upper_bound jumps to the next different key, so a key with two owners is visited once and
  // reported once with both names.
  for (auto key = keys.begin(); key != keys.end(); key = keys.upper_bound(key->first)) {
    QStringList owners;
    for (auto [same, end] = keys.equal_range(key->first); same != end; ++same)
      owners << same->second;
    EXPECT_EQ(owners.size(), 1) << key->first.toStdString() << ": "
                                << owners.join(", ").toStdString();
  }
  // The keys the window had before its menu bar are still there.
  for (const char* kept : {"Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Y", "Ctrl+H", "Ctrl+M", "Ctrl+E",
                           "Alt+N", "Alt+R", "Alt+Z", "Alt+G", "Alt+F", "Alt+M", "Alt+I"})
    EXPECT_EQ(keys.count(kept), 1u) << kept;
  // Within each menu, each letter picks one item.
  for (const char* name : {"Menu_File", "Menu_Edit", "Menu_View", "Menu_Help"}) {
    // These letters count within their own menu, which is why they are compared here and not
    // gathered by KeysOfTheWindow: two menus may use the same letter.
    QStringList letters;
    for (const QAction* action : Named<QMenu>(name)->actions())
      if (!action->isSeparator()) letters << QKeySequence::mnemonic(action->text()).toString();
    // A set drops duplicates, so a smaller set means a shared letter. An item without a letter
    // adds an empty text, and two of those count as shared as well.
    EXPECT_EQ(letters.size(), QSet<QString>(letters.begin(), letters.end()).size())
        << name << ": " << letters.join(" ").toStdString();
  }
}

// One key and the sign that it worked. Done is asked again and again from a timer, possibly while
// a menu is open, so it should look and change nothing.
struct TKeyCase {
  const char* What;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  // Whether the key did its one thing.
  std::function<bool(TfrmVisaro& window)> Done;
};
void PrintTo(const TKeyCase& row, std::ostream* out) {
  *out << row.What;
}

// False also when no popup is open, so it can be polled before the menu appears.
bool PopupIs(const char* name) {
  QWidget* popup = QApplication::activePopupWidget();
  return popup && popup->objectName() == name;
}

// Visibility is checked as well as the name, because a window that was made earlier and hidden is
// still among the top-level widgets.
bool WindowShown(const char* name) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == name && window->isVisible()) return true;
  return false;
}

// MainMenu already derives from the GoogleTest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
class MainMenuKeys : public MainMenu, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(MainMenuKeys, DoesItsOneThingWithoutAmbiguity) {
  // Hidden first, so that the Ctrl+M row, which looks for a visible monitor, can come true through
  // the key alone.
  if (auto* monitor = dynamic_cast<QWidget*>(Window->Population().FitnessMonitor)) monitor->hide();
  Activate();
  // A button's menu runs its own event loop until it closes: the key's
  // effect is looked for from a timer, which then closes any menu, and gives
  // up after the limit rather than hang the test.
  bool done = false;
  // Shorter than the 35 seconds of the wait below, so the timer gives up and closes a menu before
  // that wait runs out.
  QDeadlineTimer limit(30000);
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // Keeps the result once it is true. The menu is closed right after the check, and asking
    // PopupIs again on the next tick would turn done back to false.
    if (done) return;
    done = GetParam().Done(*Window);
    // Closing the popup ends the menu's event loop, which lets Press return. On expiry this
    // happens too, with done still false, so the test fails instead of hanging.
    if (done || limit.hasExpired())
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  // Has to run before the key is pressed: Press may not return until the menu is closed, and the
  // timer is what closes it.
  watch.start();
  Press(GetParam().Key, GetParam().Modifiers);
  // For keys that open no menu, Press returns at once and this wait runs the events that let the
  // timer look.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done || limit.hasExpired(); }, 35000));
  EXPECT_TRUE(done);
  // Checked apart from done, so a warning fails the row even if the effect was seen.
  EXPECT_TRUE(AmbiguityWarnings.isEmpty()) << AmbiguityWarnings.join("; ").toStdString();
}

// A menu is recognised by the open popup's name, a window by being visible, and Ctrl+Q by the main
// window no longer being so. Alt+H and Ctrl+H stand side by side as one letter with two meanings.
INSTANTIATE_TEST_SUITE_P(
    Keys, MainMenuKeys,
    ::testing::Values(
        TKeyCase{"Alt+L opens File", Qt::Key_L, Qt::AltModifier,
                 [](TfrmVisaro&) { return PopupIs("Menu_File"); }},
        TKeyCase{"Alt+E opens Edit", Qt::Key_E, Qt::AltModifier,
                 [](TfrmVisaro&) { return PopupIs("Menu_Edit"); }},
        TKeyCase{"Alt+V opens View", Qt::Key_V, Qt::AltModifier,
                 [](TfrmVisaro&) { return PopupIs("Menu_View"); }},
        TKeyCase{"Alt+H opens Help", Qt::Key_H, Qt::AltModifier,
                 [](TfrmVisaro&) { return PopupIs("Menu_Help"); }},
        TKeyCase{"Alt+I opens the History button's menu", Qt::Key_I, Qt::AltModifier,
                 [](TfrmVisaro&) { return PopupIs("PopupMenu_History"); }},
        TKeyCase{"Ctrl+H shows the History window", Qt::Key_H, Qt::ControlModifier,
                 [](TfrmVisaro&) { return WindowShown("frmHistory"); }},
        TKeyCase{"Ctrl+M shows the fitness monitor", Qt::Key_M, Qt::ControlModifier,
                 [](TfrmVisaro& window) {
                   return dynamic_cast<QWidget*>(window.Population().FitnessMonitor)->isVisible();
                 }},
        TKeyCase{"Ctrl+E shows the Exports window", Qt::Key_E, Qt::ControlModifier,
                 [](TfrmVisaro&) { return TfrmExports::Instance().isVisible(); }},
        TKeyCase{"F1 shows the manual", Qt::Key_F1, Qt::NoModifier,
                 [](TfrmVisaro&) { return WindowShown("frmManual"); }},
        TKeyCase{"Ctrl+Q quits", Qt::Key_Q, Qt::ControlModifier,
                 [](TfrmVisaro& window) { return !window.isVisible(); }}));

// The tooltip the note shows at the window's width, empty for none.
QString NoteHint(TfrmVisaro& window, int width) {
  // The height stays as it is; the width decides whether the note fits. The window keeps the new
  // width after the call.
  window.resize(width, window.height());
  auto* note = window.findChild<QLabel*>("Label1");
  // A hint fades out after a moment.
  QToolTip::hideText();
  // Waits until an earlier hint is really gone, or the check at the end would take it for the new
  // one.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 30000));
  const QPoint inside = note->rect().center();
  // Stands in for the mouse resting on the note: it is handled before sendEvent returns, so the
  // tooltip can be read straight away without the usual delay.
  QHelpEvent event(QEvent::ToolTip, inside, note->mapToGlobal(inside));
  QApplication::sendEvent(note, &event);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(MainMenu, TheNoteSitsBesideTheMenuBarAndHintsWhatItCannotShow) {
  const QRect menu = Named<QMenuBar>("MainMenu")->geometry();
  const QRect note = Named<QLabel>("Label1")->geometry();
  // The note has to start to the right of the menu bar and end no further right than the images'
  // panel.
  EXPECT_GT(note.left(), menu.right());
  EXPECT_LE(note.right(), Named<QWidget>("Panel_Images")->geometry().right());
  const QString text = Named<QLabel>("Label1")->text();
  EXPECT_TRUE(text.startsWith("NOTE: Click on one or more images"));
  Window->show();
  // Too narrow for the whole note at the window's first size; room to spare
  // on a wide screen.
  EXPECT_EQ(NoteHint(*Window, Window->width()), text);
  // At 1500 pixels the whole note fits, so no hint is expected; the same call at the first width
  // gave the full text.
  EXPECT_EQ(NoteHint(*Window, 1500), QString());
  // The tooltip belongs to the application, not to this window, so it is put away before the next
  // test.
  QToolTip::hideText();
}

TEST_F(MainMenu, UndoAndRedoAreBackAndForward) {
  // The grids are compared by their genes, so the test shows that the same images return, not
  // merely that the buttons change state.
  const std::vector<std::string> first = GridGenes();
  ClickView(4);
  Click(Named<QPushButton>("Button_NewGeneration"));
  const std::vector<std::string> second = GridGenes();
  QAction* undo = Named("Action_Undo");
  QAction* redo = Named("Action_Redo");
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  undo->trigger();
  EXPECT_EQ(GridGenes(), first);
  // One generation was bred, so a single step back reaches the first grid, and from there just
  // Redo can go on.
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(redo->isEnabled());
  redo->trigger();
  EXPECT_EQ(GridGenes(), second);
}

TEST_F(MainMenu, ClearClicksTakesEveryClickAway) {
  ClickView(1, 2);
  ClickView(6);
  Named("Action_ClearClicks")->trigger();
  // Compares all views at once, so those that were not clicked must read 0 too.
  EXPECT_EQ(Badges(), std::vector<int>(ViewCount(), 0));
}

TEST_F(MainMenu, AnImageIsChosenByTheFocusFrameOrElseByItsPopupMenu) {
  // The focus moves as the user sees it only in the active window.
  Activate();
  EXPECT_EQ(Window->ChosenImage(), nullptr) << "the focus starts on New Generation";
  EXPECT_FALSE(ImageCommandsOffered());
  View(3).setFocus(Qt::TabFocusReason);
  // Focus by itself chooses the image; no menu has been opened yet, so nothing else could supply
  // it.
  EXPECT_EQ(Window->ChosenImage(), &View(3));
  EXPECT_TRUE(ImageCommandsOffered());
  Named<QPushButton>("Button_NewGeneration")->setFocus();
  // With the focus on a button and no earlier menu to fall back on, the choice is gone and the
  // commands go with it.
  EXPECT_EQ(Window->ChosenImage(), nullptr);
  EXPECT_FALSE(ImageCommandsOffered());

  // The focus is still on the button here, so the image can come from the menu alone, and it stays
  // chosen after the menu has closed.
  OpenAndCloseImageMenu(5);
  EXPECT_EQ(Window->ChosenImage(), &View(5));
  EXPECT_TRUE(ImageCommandsOffered());
  // The focus frame, which the user sees, goes before the menu.
  View(2).setFocus(Qt::TabFocusReason);
  EXPECT_EQ(Window->ChosenImage(), &View(2));
  Named<QPushButton>("Button_NewGeneration")->setFocus();
  // The focus on view 2 came before the menu's choice without replacing it: once the focus leaves,
  // view 5 is chosen again.
  EXPECT_EQ(Window->ChosenImage(), &View(5));

  // A new grid has new images: none of them is chosen.
  Click(Named<QPushButton>("Button_Restart"));
  // The choice from the menu would otherwise outlive the grid and let a command act on an image
  // the user did not pick.
  EXPECT_EQ(Window->ChosenImage(), nullptr);
  EXPECT_FALSE(ImageCommandsOffered());
}

TEST_F(MainMenu, SaveImageWritesTheChosenImageFromItsKey) {
  // Removes itself with its contents when the test ends, so chosen.png cannot be left over from an
  // earlier run and satisfy the wait below.
  const QTemporaryDir folder;
  // Set up before the key is pressed: the dialog is modal, and the answer has to be ready when it
  // opens.
  AnswerModal<QFileDialog>([&](QFileDialog& dialog) {
    dialog.setDirectory(folder.path());
    TypeFileName(dialog, "chosen.png");
  });
  Activate();
  View(4).setFocus(Qt::TabFocusReason);
  Press(Qt::Key_S, Qt::ControlModifier);
  const QString file = folder.filePath("chosen.png");
  // Saving ends some time after the key press, so the file is waited for. The assertion stops the
  // test here, as the comparison needs the picture.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file); }, 30000));
  // Brought to 32 bits a pixel so that it can be compared with the view's buffer value by value.
  const QImage saved = QImage(file).convertToFormat(QImage::Format_RGB32);
  const TPixelBuffer& shown = View(4).Bitmap();
  // Fatal, because the loops run over the shown size and would read outside a smaller saved
  // picture.
  ASSERT_EQ(saved.size(), QSize(shown.Width(), shown.Height()));
  // Counted, not expected one by one, so a wrong picture gives one failure with a number instead
  // of one for each pixel. The mask leaves out the top byte, which holds no colour.
  int differing = 0;
  for (int y = 0; y < shown.Height(); ++y)
    for (int x = 0; x < shown.Width(); ++x)
      differing += (saved.pixel(x, y) & 0xFFFFFFu) != (shown.Pixel(x, y) & 0xFFFFFFu);
  EXPECT_EQ(differing, 0);
}

// File > Save Image writes the chosen image's genes beside its pixels.
TEST_F(MainMenu, SaveImageCarriesTheChosenImagesGenes) {
  const QTemporaryDir folder;
  AnswerModal<QFileDialog>([&](QFileDialog& dialog) {
    dialog.setDirectory(folder.path());
    TypeFileName(dialog, "chosen.png");
  });
  Activate();
  View(4).setFocus(Qt::TabFocusReason);
  Press(Qt::Key_S, Qt::ControlModifier);
  const QString file = folder.filePath("chosen.png");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file); }, 30000));
  // Reads the genes back from the file on disk and compares them with those of the view's genotype
  // under the window's present render options, so both have to survive the saving.
  EXPECT_EQ(CarriedGenes(QFile::encodeName(file).toStdString()),
            GenesOfPicture(Window->GenotypeOfView(View(4)), Window->RenderOptions()));
}

TEST_F(MainMenu, AnimateOpensOnTheChosenImage) {
  // Chooses view 2 through its menu, which needs no focus and so no active window.
  OpenAndCloseImageMenu(2);
  // Starts false and is set inside the answer, so the test also fails if the window does not open.
  bool firstFrameIsTheImage = false;
  AnswerModal<TfrmAnimate>([&](TfrmAnimate& window) {
    auto* kind = window.findChild<QComboBox*>("cbKind");
    // Choosing the kind again draws its first frame at once.
    kind->setCurrentIndex(0);
    // A combo box reports a change just when the index differs, hence the way through entry 0
    // before Morph is chosen.
    kind->setCurrentIndex(kind->findText("Morph"));
    firstFrameIsTheImage =
        window.findChild<TImageView*>("Image_Preview")->Bitmap() == View(2).Bitmap();
    // Ends the modal window, so that the trigger below can return.
    window.reject();
  });
  Named("Action_Animate")->trigger();
  EXPECT_TRUE(firstFrameIsTheImage);
}

struct TWindowCase {
  const char* Action;
  // The class of the modal window it opens.
  const char* Window;
};
void PrintTo(const TWindowCase& row, std::ostream* out) {
  *out << row.Action;
}

// Takes its parameter through the interface, as MainMenuKeys does.
class MainMenuWindows : public MainMenu, public ::testing::WithParamInterface<TWindowCase> {};

TEST_P(MainMenuWindows, OpenTheirWindow) {
  // Export Image is disabled while no image is chosen, and triggering a disabled action does
  // nothing.
  OpenAndCloseImageMenu(1);
  QString shown;
  WhenModalShown([&](QWidget& window) {
    // False means that this is not the window being waited for. inherits also accepts a derived
    // class, but the comparison at the end asks for exactly the class named in the row.
    if (!window.inherits(GetParam().Window)) return false;
    shown = window.metaObject()->className();
    // Closed from inside the callback, because trigger() below may not return while the modal
    // window is open.
    window.close();
    return true;
  });
  Named(GetParam().Action)->trigger();
  // The text is still empty if no such window came up, so this catches that case as well.
  EXPECT_EQ(shown.toStdString(), GetParam().Window);
}

INSTANTIATE_TEST_SUITE_P(Commands, MainMenuWindows,
                         ::testing::Values(TWindowCase{"Action_ExportImage", "TfrmExportImage"},
                                           TWindowCase{"Action_ExportGallery", "TfrmExportGallery"},
                                           TWindowCase{"Action_Favorites", "TfrmFavorites"},
                                           TWindowCase{"About1", "QMessageBox"}));

TEST_F(MainMenu, QuitClosesTheWindowAsItsTitleBarDoes) {
  // Connected before the command runs, as a spy records just what is emitted after it is made. The
  // count of 1 also rules out a second signal from the same closing.
  QSignalSpy closed(Window.get(), &TfrmVisaro::closed);
  Named("Action_Quit")->trigger();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(Window->isVisible());
}

// Builds on MainMenu because the manual is opened through the Help menu's command.
class Manual : public MainMenu {
 protected:
  // Goes through the command each time, so a second call shows what a user gets on choosing it
  // again. The manual is looked up as a child of the main window, which owns it.
  TfrmManual& Open() {
    Named("Action_Manual")->trigger();
    auto* manual = Window->findChild<TfrmManual*>("frmManual");
    EXPECT_NE(manual, nullptr);
    return *manual;
  }
};

TEST_F(Manual, ShowsTheReadmeWithItsPicturesAndItsHeadingsAsContents) {
  TfrmManual& manual = Open();
  EXPECT_TRUE(manual.isVisible());
  auto* text = manual.findChild<QTextBrowser*>("tbManual");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->toPlainText().contains("Using Visaro"));
  // Every picture the text shows is there.
  int pictures = 0;
  // Walks the document block by block and through the fragments of each; a picture is a fragment
  // whose character format is an image format.
  for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next())
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      const QTextCharFormat format = fragment.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      ++pictures;
      const QString name = format.toImageFormat().name();
      const QVariant data = text->loadResource(QTextDocument::ImageResource, QUrl(name));
      // The resource may come as a finished image or as the bytes of a picture file, so the bytes
      // are decoded when the first try gives nothing.
      QImage image = data.value<QImage>();
      if (image.isNull()) image = QImage::fromData(data.toByteArray());
      EXPECT_FALSE(image.isNull()) << name.toStdString();
    }
  // Without a lower bound, a text that had lost its pictures would pass, since the loop would have
  // nothing to check.
  EXPECT_GE(pictures, 5);

  auto* contents = manual.findChild<QTreeWidget*>("tvContents");
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->topLevelItemCount(), 1);
  // The search has to be recursive: the single top-level item holds the other headings beneath it.
  const QList<QTreeWidgetItem*> found =
      contents->findItems("Favourites", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  // Called directly with the item, so the test needs no position for a mouse click in the tree.
  manual.tvContentsClick(found.front());
  EXPECT_EQ(text->textCursor().block().text(), "Favourites");
  const QRectF heading =
      text->document()->documentLayout()->blockBoundingRect(text->textCursor().block());
  // A heading goes to the top of the view unless the text ends too soon. With a heading at 5000
  // and a maximum of 4200, say, the bar stops at 4200.
  EXPECT_EQ(text->verticalScrollBar()->value(),
            std::min(static_cast<int>(heading.top()), text->verticalScrollBar()->maximum()));
  // Shows that the text moved: a heading at the very top would satisfy the line above without
  // scrolling.
  EXPECT_GT(text->verticalScrollBar()->value(), 0);
}

TEST_F(Manual, FindGoesFromPlaceToPlaceAndSaysWhenThereIsNone) {
  TfrmManual& manual = Open();
  auto* find = manual.findChild<QLineEdit*>("edFind");
  auto* text = manual.findChild<QTextBrowser*>("tbManual");
  auto* result = manual.findChild<QLabel*>("Label_Find");
  QTest::keyClicks(find, "God Mode");
  QTest::keyClick(find, Qt::Key_Return);
  EXPECT_EQ(text->textCursor().selectedText(), "God Mode");
  // The place after the first match. The second Return has to end further down, which needs the
  // words to occur at least twice in the manual.
  const int firstPlace = text->textCursor().position();
  QTest::keyClick(find, Qt::Key_Return);
  EXPECT_GT(text->textCursor().position(), firstPlace);

  // keyClicks adds to what the field holds, so the old words have to go first.
  find->clear();
  QTest::keyClicks(find, "no such words anywhere");
  QTest::keyClick(find, Qt::Key_Return);
  EXPECT_EQ(result->text(), "Not in the manual.");
}

TEST_F(Manual, OpensOnceAndComesBack) {
  TfrmManual& manual = Open();
  // The reference stays in use after this, so closing must hide the manual and not delete it.
  manual.close();
  EXPECT_EQ(&Open(), &manual);
  EXPECT_TRUE(manual.isVisible());
  // Counts the manuals as well, since a second one could exist beside the one Open finds.
  EXPECT_EQ(Window->findChildren<TfrmManual*>().size(), 1);
}

}  // namespace
