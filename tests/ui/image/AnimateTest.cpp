// The Animate window, driven as a user would: the kinds it offers, the live
// preview, the export through the file dialog with its progress and Cancel,
// and its two doors (God Mode's "Animate" button; the morph partner the main
// window's menu picks).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "fAnimate.h"
#include "fGodMode.h"
#include "uCarriedGenes.h"
#include "uGenotypeText.h"
#include "uGuiTestSupport.h"
#include "uImageView.h"
#include "uVideoDecoding.h"

namespace {

constexpr const char* ThreeLinks = R"(
  I 0
  I 1
  I 2
  I 3
  O 4 Sigmoid
  H 5 Gaussian
  C 0 : 1 -> 5 2.5
  C 1 : 2 -> 4 -1.5
  C 2 : 5 -> 4 2
)";

// Eight inputs instead of four, with links from inputs 4 and 6, so that this network can also be
// drawn with Perlin noise switched on, which the flow kind needs.
constexpr const char* NoiseNetwork = R"(
  I 0
  I 1
  I 2
  I 3
  I 4
  I 5
  I 6
  I 7
  O 8 Sigmoid
  C 0 : 1 -> 8 1.5
  C 1 : 4 -> 8 3
  C 2 : 6 -> 8 -2
)";

class AnimateWindowTest : public ::testing::Test {
 protected:
  // Runs before a test reads any genotype text, as the texts name transfer functions such as
  // Sigmoid and Gaussian. The iteration count is fixed too, so that pictures compared within a
  // test are drawn alike.
  void SetUp() override {
    RegisterAllTransferFunctions();
    Population.ActivationIterations = 4;
  }

  // Shows the window without a modal loop, so the test goes on at once and drives it between
  // events. The subject is the network, an optional morph partner, the number of the link to sweep
  // (-1 names none) and the kind wanted. The subject holds plain pointers; the caller keeps the
  // genotypes. Options must be set before the call.
  std::unique_ptr<TfrmAnimate> Open(const TAnimationSubject& subject) {
    auto window = std::make_unique<TfrmAnimate>(nullptr, Noise, Options, subject);
    window->show();
    return window;
  }

  // Finds a widget by its object name and type, so renaming one in the window breaks the tests
  // here. A missing child is reported with its name, and null is returned.
  template <class T>
  static T* Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  static QStringList Items(QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
  }

  // Clicks "Export...", types Name into the file dialog and accepts it.
  void ExportAs(QWidget& window, const QString& name) {
    // The answer is prepared before the click, because the click itself opens the file dialog.
    AnswerFileDialog(Folder.path(), name);
    QTest::mouseClick(Child<QPushButton>(window, "Button_Export"), Qt::LeftButton);
  }

  QStringList FilesInFolder() const { return QDir(Folder.path()).entryList(QDir::Files); }

  // A window exporting a sweep long enough to be running still when the
  // test acts on it.
  std::unique_ptr<TfrmAnimate> WindowExportingALongClip(const QString& name) {
    // This genotype is destroyed when the function returns, while the window goes on exporting.
    // That works because the window animates its own copy, which the preview test checks.
    auto genotype = GenotypeFromText(Population, ThreeLinks);
    auto window = Open({genotype.get(), nullptr, -1, akSweep});
    // At 30 frames a second these 60 seconds make 1800 frames of full HD, far more than are drawn
    // before the test cancels or closes.
    Child<QDoubleSpinBox>(*window, "seDuration")->setValue(60);
    Child<QComboBox>(*window, "cbSize")->setCurrentText("1920x1080");
    ExportAs(*window, name);
    return window;
  }

  // Locals of a test body, genotypes and windows among them, are destroyed before these members,
  // so the population, noise and options outlive whatever uses them. Each test gets a fresh
  // fixture and with it an empty folder.
  TTestPopulation Population;
  TNoise Noise{1024};
  TRenderOptions Options;
  QTemporaryDir Folder;
};

// Both genotypes hold the same network throughout. Only the noise option, the partner and the
// requested kind vary, so these alone decide what the window offers.
TEST_F(AnimateWindowTest, OffersTheKindsTheSubjectAllows) {
  auto first = GenotypeFromText(Population, NoiseNetwork);
  auto second = GenotypeFromText(Population, NoiseNetwork);
  struct TCase {
    bool PerlinNoise;
    bool Partner;
    TAnimationKind Kind;
    QStringList Kinds;
    QString Current;
  };
  // A sweep is offered in every row, a morph only with a partner and a flow only with Perlin
  // noise. The order in the box stays sweep, morph, flow, whichever of them are present.
  const TCase cases[] = {
      {false, false, akSweep, {"Weight sweep"}, "Weight sweep"},
      {true, false, akSweep, {"Weight sweep", "Flow"}, "Weight sweep"},
      {true, true, akMorph, {"Weight sweep", "Morph", "Flow"}, "Morph"},
      // A kind the subject cannot have falls back to the first.
      {false, false, akFlow, {"Weight sweep"}, "Weight sweep"},
  };
  for (const TCase& c : cases) {
    Options = {false, true, c.PerlinNoise, false};
    auto window = Open({first.get(), c.Partner ? second.get() : nullptr, -1, c.Kind});
    auto* kind = Child<QComboBox>(*window, "cbKind");
    EXPECT_EQ(Items(*kind), c.Kinds);
    EXPECT_EQ(kind->currentText(), c.Current);
    // Only a sweep has a link and a range.
    EXPECT_EQ(Child<QComboBox>(*window, "cbLink")->isEnabled(), c.Current == "Weight sweep");
  }
}

// Draws the first frame independently and compares it with the preview pixel by pixel, then lets
// the timer run to see the picture change.
TEST_F(AnimateWindowTest, PreviewStartsAtTheSweepsFirstWeightAndMoves) {
  auto genotype = GenotypeFromText(Population, ThreeLinks);
  auto window = Open({genotype.get(), nullptr, 1, akSweep});
  EXPECT_EQ(Child<QComboBox>(*window, "cbLink")->currentText(), "Link 1");
  auto* preview = Child<TImageView>(*window, "Image_Preview");
  auto copy = genotype->Clone();
  copy->PreparePhenotype();
  // The sweep of link 1 begins at -3, not at the link's own -1.5, so the expected picture needs
  // the weight changed. This is done on a clone to leave the original for the check below.
  copy->FindConnect(1)->Weight = -3;
  TPixelBuffer expected(210, 128);
  RenderGenotype(*copy, expected, 1, Noise, Options);
  // The test has not run the event loop since the window opened, so the preview timer cannot have
  // moved past the first frame yet. Waiting before this line would break the comparison.
  EXPECT_EQ(preview->Bitmap(), expected);
  EXPECT_EQ(genotype->FindConnect(1)->Weight, -1.5) << "the window works on a copy";

  auto* timer = Child<QTimer>(*window, "Timer_Preview");
  EXPECT_TRUE(timer->isActive());
  // Integer division: 1000 / 30 gives 33 ms per frame.
  EXPECT_EQ(timer->interval(), 1000 / 30);
  EXPECT_TRUE(WaitUntil([&] { return preview->Bitmap() != expected; }));

  // A slower rate paces the preview slower.
  auto* fps = Child<QSpinBox>(*window, "seFps");
  // Selecting the old number first makes the typed digits replace it. At 10 frames a second the
  // interval becomes 1000 / 10 = 100 ms.
  fps->selectAll();
  QTest::keyClicks(fps, "10");
  EXPECT_EQ(timer->interval(), 100);
}

TEST_F(AnimateWindowTest, ExportsAWebPWithTheFramesOfTheSettings) {
  auto genotype = GenotypeFromText(Population, ThreeLinks);
  auto window = Open({genotype.get(), nullptr, 2, akSweep});
  // Half a second at 30 frames a second gives the 15 frames expected below. Ping-pong changes the
  // course of the weight, not the number of frames.
  Child<QDoubleSpinBox>(*window, "seDuration")->setValue(0.5);
  Child<QComboBox>(*window, "cbEase")->setCurrentText("ping-pong");
  Child<QComboBox>(*window, "cbSize")->setCurrentText("320x200");
  ExportAs(*window, "clip");
  auto* status = Child<QLabel>(*window, "Label_ExportStatus");
  // The export runs on after the click, so the file may be read only once the status says it is
  // saved. A failed wait ends the test here instead of decoding a file that may not exist.
  ASSERT_TRUE(WaitUntil([&] { return status->text().startsWith("Saved"); }))
      << status->text().toStdString();
  EXPECT_EQ(FilesInFolder(), QStringList{"clip.webp"}) << "the chosen kind's ending is added";
  const TDecodedVideo video = DecodeWebP(QDir(Folder.path()).filePath("clip.webp").toStdString());
  EXPECT_EQ(video.FrameCount, 15);
  EXPECT_EQ(video.Width, 320);
  EXPECT_EQ(video.Height, 200);
  // The bar counts frames, so a finished export leaves it at 15, and the two buttons are back as
  // they were before the export.
  EXPECT_EQ(Child<QProgressBar>(*window, "ProgressBar_Export")->value(), 15);
  EXPECT_TRUE(Child<QPushButton>(*window, "Button_Export")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(*window, "Button_Cancel")->isEnabled());
}

TEST_F(AnimateWindowTest, CancelStopsTheExportAndLeavesNoFile) {
  auto window = WindowExportingALongClip("long.mp4");
  auto* progress = Child<QProgressBar>(*window, "ProgressBar_Export");
  auto* cancel = Child<QPushButton>(*window, "Button_Cancel");
  // Waits for the first finished frame, so that Cancel meets an export at work and the time left
  // has something to be reckoned from.
  ASSERT_TRUE(WaitUntil([&] { return progress->value() >= 1; }));
  EXPECT_TRUE(Child<QLabel>(*window, "Label_TimeLeft")->text().endsWith(" left"));
  EXPECT_FALSE(Child<QPushButton>(*window, "Button_Export")->isEnabled());
  QTest::mouseClick(cancel, Qt::LeftButton);
  auto* status = Child<QLabel>(*window, "Label_ExportStatus");
  // The click only asks for the stop. The folder is looked at after the status reports the end,
  // since until then the export may still hold a file.
  EXPECT_TRUE(WaitUntil([&] { return status->text() == "Cancelled; no file was written"; }))
      << status->text().toStdString();
  EXPECT_EQ(FilesInFolder(), QStringList{});
}

// Closing while exporting asks first; cancelling the export there closes
// the window and leaves no file.
TEST_F(AnimateWindowTest, ClosingDuringAnExportCancelsIt) {
  auto window = WindowExportingALongClip("long.webp");
  ASSERT_TRUE(WaitUntil([&] { return window->Exporting(); }));
  // The script must exist before the click, as the question is answered while the click is still
  // being handled. Discard is the answer that cancels the export.
  TDialogScript script;
  script.Press(QMessageBox::Discard);
  QTest::mouseClick(Child<QPushButton>(*window, "Button_Close"), Qt::LeftButton);
  EXPECT_EQ(script.Seen, QStringList{"The animation is still being exported."});
  // There is no waiting here: by the time the click returns, the export must have ended and the
  // window be closed.
  EXPECT_FALSE(window->Exporting());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(FilesInFolder(), QStringList{});
}

// Don't Close leaves the export running; Wait closes the window once the
// export has ended (here by its Cancel). Escape asks as Close does.
TEST_F(AnimateWindowTest, ClosingDuringAnExportCanWaitForItOrStay) {
  auto window = WindowExportingALongClip("long.webp");
  ASSERT_TRUE(WaitUntil([&] { return window->Exporting(); }));
  {
    // Each script lives in its own block, so that its Seen holds just the question of that one
    // attempt to close.
    TDialogScript script;
    script.Press(QMessageBox::Cancel);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(script.Seen, QStringList{"The animation is still being exported."});
  }
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->Exporting());
  {
    TDialogScript script;
    // Yes stands for waiting: the click returns with the window still open and the export running,
    // and the close is carried out later.
    script.Press(QMessageBox::Yes);
    QTest::mouseClick(Child<QPushButton>(*window, "Button_Close"), Qt::LeftButton);
    EXPECT_EQ(script.Seen.size(), 1);
  }
  EXPECT_TRUE(window->isVisible()) << "it waits for the export";
  EXPECT_TRUE(Child<QLabel>(*window, "Label_ExportStatus")->text().endsWith("when it is done."));
  // Ending the export by hand saves waiting for the long clip. The window then closes by itself,
  // without a second click on Close.
  QTest::mouseClick(Child<QPushButton>(*window, "Button_Cancel"), Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
  EXPECT_FALSE(window->Exporting());
  EXPECT_EQ(FilesInFolder(), QStringList{});
}

TEST_F(AnimateWindowTest, ABadSizeIsToldBeforeTheFileDialog) {
  auto genotype = GenotypeFromText(Population, ThreeLinks);
  auto window = Open({genotype.get(), nullptr, -1, akSweep});
  // The size box is editable, so a text that is not in its list can be set. 100x100 is below the
  // smallest size in both directions.
  Child<QComboBox>(*window, "cbSize")->setCurrentText("100x100");
  TErrorBoxes boxes;
  // Clicked directly rather than through ExportAs, since no file dialog may open and so no answer
  // for one is prepared.
  QTest::mouseClick(Child<QPushButton>(*window, "Button_Export"), Qt::LeftButton);
  ASSERT_EQ(boxes.Texts.size(), 1);
  EXPECT_TRUE(boxes.Texts[0].contains("from 210x128 to 3840x2160, not '100x100'"))
      << boxes.Texts[0].toStdString();
}

// As the size is typed or the format chosen, not only once a name is.
TEST_F(AnimateWindowTest, AnOddSizeForAnMp4IsToldAtOnce) {
  auto genotype = GenotypeFromText(Population, ThreeLinks);
  auto window = Open({genotype.get(), nullptr, -1, akSweep});
  auto* size = Child<QComboBox>(*window, "cbSize");
  auto* format = Child<QComboBox>(*window, "cbFormat");
  auto* problem = Child<QLabel>(*window, "Label_SizeProblem");
  EXPECT_EQ(format->currentText(), "Animated WebP");
  // The rows go through one window in turn. 641x480 is fine for a WebP and wrong for an MP4,
  // either odd side is enough to be refused, and an empty text means that a good size clears the
  // earlier complaint.
  const struct {
    const char* Format;
    const char* Size;
    QString Problem;
  } cases[] = {
      {"Animated WebP", "641x480", ""},
      {"MP4 video", "641x480", "An MP4 video needs an even width and height"},
      {"MP4 video", "640x481", "An MP4 video needs an even width and height"},
      {"MP4 video", "640x480", ""},
      {"Animated WebP", "100x100",
       "The size is WIDTHxHEIGHT from 210x128 to 3840x2160, not '100x100'"},
  };
  for (const auto& c : cases) {
    format->setCurrentText(c.Format);
    // Typed key by key into the line edit, as a user does, without Enter; the label has to follow
    // the text itself.
    size->lineEdit()->selectAll();
    QTest::keyClicks(size->lineEdit(), c.Size);
    EXPECT_EQ(problem->text(), c.Problem) << c.Format << " " << c.Size;
  }
  // And Export says it before any file dialog.
  format->setCurrentText("MP4 video");
  size->setCurrentText("1279x720");
  // The names given to the script are windows it leaves alone. Message boxes are thus left to
  // TErrorBoxes, and any other dialog, such as the file dialog, would turn up in Seen.
  TDialogScript script({"QMessageBox"});
  TErrorBoxes boxes;
  QTest::mouseClick(Child<QPushButton>(*window, "Button_Export"), Qt::LeftButton);
  ASSERT_EQ(boxes.Texts.size(), 1);
  EXPECT_EQ(boxes.Texts[0], "An MP4 video needs an even width and height");
  EXPECT_TRUE(script.Seen.isEmpty()) << script.Seen.join(", ").toStdString();
}

TEST_F(AnimateWindowTest, TheNextWindowStartsWithTheseSettings) {
  auto genotype = GenotypeFromText(Population, ThreeLinks);
  {
    // The first window is closed and destroyed at the end of this block, before the second one
    // opens, so what the second shows can only come from what was remembered.
    auto window = Open({genotype.get(), nullptr, -1, akSweep});
    Child<QDoubleSpinBox>(*window, "seDuration")->setValue(2.5);
    Child<QSpinBox>(*window, "seFps")->setValue(12);
    Child<QComboBox>(*window, "cbEase")->setCurrentText("smooth");
    Child<QCheckBox>(*window, "cbLoop")->setChecked(true);
    Child<QComboBox>(*window, "cbSize")->setCurrentText("800x450");
    Child<QComboBox>(*window, "cbFormat")->setCurrentText("MP4 video");
    QTest::mouseClick(Child<QPushButton>(*window, "Button_Close"), Qt::LeftButton);
  }
  auto window = Open({genotype.get(), nullptr, -1, akSweep});
  EXPECT_EQ(Child<QDoubleSpinBox>(*window, "seDuration")->value(), 2.5);
  EXPECT_EQ(Child<QSpinBox>(*window, "seFps")->value(), 12);
  EXPECT_EQ(Child<QComboBox>(*window, "cbEase")->currentText(), "smooth");
  EXPECT_TRUE(Child<QCheckBox>(*window, "cbLoop")->isChecked());
  EXPECT_EQ(Child<QComboBox>(*window, "cbSize")->currentText(), "800x450");
  EXPECT_EQ(Child<QComboBox>(*window, "cbFormat")->currentText(), "MP4 video");
  // The remembered rate also paces the new preview: 1000 / 12 gives 83 ms. This shows that the
  // setting is applied and not merely displayed.
  EXPECT_EQ(Child<QTimer>(*window, "Timer_Preview")->interval(), 1000 / 12);
}

// The format box chooses the file dialog's type, and so the ending a name
// without one gets.
// A WebP or an MP4 carries the genes of the network it animates; of a
// morph, the first one.
struct TGenesClipCase {
  // Serves both as the file name typed into the dialog, with its ending, and as the label of the
  // case in test output.
  const char* Name;
  TAnimationKind Kind;
};
// GoogleTest finds this through the namespace of the struct, so the two must stay together.
// Without it a failing case is printed as raw bytes.
void PrintTo(const TGenesClipCase& row, std::ostream* out) {
  *out << row.Name;
}

class AnimateWindowGenesTest : public AnimateWindowTest,
                               public ::testing::WithParamInterface<TGenesClipCase> {};

TEST_P(AnimateWindowGenesTest, TheFileCarriesTheGenesOfTheFirstNetwork) {
  auto first = GenotypeFromText(Population, ThreeLinks);
  auto second = GenotypeFromText(Population, ThreeLinks);
  // The networks are otherwise equal; with link 1 at 0.75 instead of -1.5, a morph that stored the
  // second network's genes would fail the comparison.
  second->FindConnect(1)->Weight = 0.75;
  const bool morph = GetParam().Kind == akMorph;
  auto window = Open({first.get(), morph ? second.get() : nullptr, 2, GetParam().Kind});
  // 0.2 seconds at 30 frames a second is 6 frames, which keeps the encoding short.
  Child<QDoubleSpinBox>(*window, "seDuration")->setValue(0.2);
  Child<QComboBox>(*window, "cbSize")->setCurrentText("320x200");
  ExportAs(*window, GetParam().Name);
  QTRY_VERIFY_WITH_TIMEOUT(Child<QLabel>(*window, "Label_ExportStatus")->text().startsWith("Saved"),
                           60000);
  // The expected genes come from the genotype as it was handed over, so a sweep must store the
  // link's own weight and not that of some frame.
  EXPECT_EQ(CarriedGenes(QDir(Folder.path()).filePath(GetParam().Name).toStdString()),
            GenesOfPicture(*first, Options));
}

// The two rows cover both kinds of file as well as both kinds of animation.
INSTANTIATE_TEST_SUITE_P(Clips, AnimateWindowGenesTest,
                         ::testing::Values(TGenesClipCase{"sweep.webp", akSweep},
                                           TGenesClipCase{"morph.mp4", akMorph}));

TEST_F(AnimateWindowTest, ANameWithoutAnEndingGetsTheFormatBoxsType) {
  auto genotype = GenotypeFromText(Population, ThreeLinks);
  auto window = Open({genotype.get(), nullptr, 2, akSweep});
  Child<QDoubleSpinBox>(*window, "seDuration")->setValue(0.2);
  Child<QComboBox>(*window, "cbSize")->setCurrentText("320x200");
  // Only this choice differs in kind from the WebP export above, where the same typed name became
  // clip.webp.
  Child<QComboBox>(*window, "cbFormat")->setCurrentText("MP4 video");
  ExportAs(*window, "clip");
  auto* status = Child<QLabel>(*window, "Label_ExportStatus");
  ASSERT_TRUE(WaitUntil([&] { return status->text().startsWith("Saved"); }))
      << status->text().toStdString();
  EXPECT_EQ(FilesInFolder(), QStringList{"clip.mp4"});
}

TEST_F(AnimateWindowTest, GodModesAnimateButtonSweepsTheFocusedSlidersLink) {
  auto genotype = GenotypeFromText(Population, ThreeLinks);
  TfrmGodMode godMode(nullptr, Noise, Options);
  QString link;
  QString kind;
  // EditGenotype blocks until the God Mode window closes, so the steps are queued first and run
  // from its event loop.
  QTimer::singleShot(0, &godMode, [&] {
    godMode.findChild<QScrollBar*>("ScrollBar_Link2")->setFocus();
    // Lets the focus change take effect before the button asks which slider has it.
    QApplication::processEvents();
    AnswerModal<TfrmAnimate>([&](TfrmAnimate& window) {
      // Read while the window is open and kept in the outer strings, because the window is
      // dismissed right after.
      link = window.findChild<QComboBox*>("cbLink")->currentText();
      kind = window.findChild<QComboBox*>("cbKind")->currentText();
      window.reject();
    });
    QTest::mouseClick(godMode.findChild<QPushButton*>("Button_Animate"), Qt::LeftButton);
    // Ends the God Mode dialog, without which EditGenotype would not return.
    godMode.reject();
  });
  godMode.activateWindow();
  godMode.EditGenotype(*genotype);
  EXPECT_EQ(link, "Link 2");
  EXPECT_EQ(kind, "Weight sweep");
}

TEST(MorphPartnerTest, TheImageWithTheMostClicksOrTheNextOne) {
  struct TCase {
    std::vector<int> Clicks;
    int Image;
    int Partner;
  };
  // With no clicks at all the next image is taken, and after image 3 of four that is image 0.
  // Otherwise the most clicked other image wins: the image's own clicks do not count, so in {9, 1,
  // 1} image 0 gets image 1. The result is -1 when there is no other image or the index lies
  // outside the list, as 5 does in a list of two.
  const TCase cases[] = {
      {{0, 0, 0, 0}, 1, 2},  {{0, 0, 0, 0}, 3, 0}, {{0, 2, 5, 0}, 0, 2},
      {{0, 5, 5, 0}, 2, 1},  {{9, 1, 1}, 0, 1},    {{3}, 0, -1},
      {{1, 2}, 5, -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(MorphPartner(c.Clicks, c.Image), c.Partner) << "image " << c.Image;
}

}  // namespace
