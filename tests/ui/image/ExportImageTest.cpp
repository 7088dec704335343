// Export Image as a user works it: choose a size, type the name, press
// Export; the exports window shows the progress and the file appears, or
// Cancel leaves none. Bad input is shown and keeps the dialog open.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "fExportImage.h"
#include "uCarriedGenes.h"
#include "uGenotypeText.h"
#include "uGuiTestSupport.h"
#include "uRingsNetwork.h"
#include "uSaveFileDialog.h"
#include "uSettings.h"

namespace {

class ExportImageTest : public ::testing::Test {
 protected:
  // Runs once per suite, before the fixture's Genotype is read from a text that names transfer
  // functions. The genes suite derived from this fixture runs it again for itself.
  static void SetUpTestSuite() { RegisterAllTransferFunctions(); }
  // No export of one test runs on into the next.
  void TearDown() override {
    // The exports window is one instance shared by all tests. CancelAll does not wait, hence the
    // wait for Pending to reach zero, and this happens while the fixture's noise, genotype and
    // folder still exist.
    TfrmExports::Instance().CancelAll();
    EXPECT_TRUE(WaitUntil([] { return TfrmExports::Instance().Pending() == 0; }));
  }

  TTestPopulation Population;
  TNoise Noise{1024};
  TRenderOptions Options;
  QTemporaryDir Folder;
  // Built from Population, so it must stay declared after it; it is also destroyed before it.
  std::unique_ptr<TGenotype> Genotype = GenotypeFromText(Population, RingsNetworkText);

  QString PathOf(const QString& name) const { return Folder.filePath(name); }

  // Opens the dialog, lets Fill type into it and returns once it closed.
  void InDialog(const std::function<void(TfrmExportImage&)>& fill) {
    // The answer is set up before the dialog runs, because ExecuteExportImageDialog returns only
    // after the dialog has closed. The flag catches a dialog that never opened, in which case the
    // checks inside fill would silently not run.
    bool shown = false;
    AnswerModal<TfrmExportImage>([&](TfrmExportImage& dialog) {
      shown = true;
      fill(dialog);
      // A refused export keeps the dialog open; close it for the test.
      if (dialog.isVisible()) dialog.reject();
    });
    ExecuteExportImageDialog(nullptr, *Genotype, Noise, Options);
    EXPECT_TRUE(shown);
  }

  // Captions may go on after the name, as "Screen (" does with its size, so the start is compared
  // and the first match taken. A caption that matches nothing fails the test and leaves the box
  // unchanged.
  static void Choose(QComboBox* box, const QString& startOfCaption) {
    for (int i = 0; i < box->count(); ++i)
      if (box->itemText(i).startsWith(startOfCaption)) {
        box->setCurrentIndex(i);
        return;
      }
    ADD_FAILURE() << "no item " << startOfCaption.toStdString();
  }

  static void TypeNumber(QSpinBox* box, int value) {
    // Without the selection the digits would be inserted into the number already there.
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
  }

  static void TypeName(TfrmExportImage& dialog, const QString& name) {
    // The field may already hold the folder of the last export, which has to go before a full path
    // is typed. An empty name leaves it empty.
    dialog.edFileName->clear();
    QTest::keyClicks(dialog.edFileName, name);
  }

  // Waits for the next export to end; returns how.
  static TExportEnd WaitForEnd(QSignalSpy& ended) {
    EXPECT_TRUE(WaitForSignal(ended));
    // After a timeout there is no signal to take. Returning eeFailed makes the caller's comparison
    // fail instead of reading from an empty list.
    if (ended.isEmpty()) return TExportEnd::eeFailed;
    // Taking the signal out of the spy lets a test with several exports use one spy and get their
    // ends in turn. The second argument of the signal tells how the export ended.
    return ended.takeFirst().at(1).value<TExportEnd>();
  }
};

TEST_F(ExportImageTest, PresetsHoldTheVideoAndPrintSizes) {
  InDialog([&](TfrmExportImage& dialog) {
    // Landscape is portrait with its sides exchanged: A4 is 2480 by 3508 one way and 3508 by 2480
    // the other. A preset also locks the number fields; only Custom lets them be edited.
    const std::pair<const char*, QSize> expected[] = {
        {"Full HD", {1920, 1080}},     {"QHD", {2560, 1440}},
        {"4K", {3840, 2160}},          {"8K", {7680, 4320}},
        {"A4 portrait", {2480, 3508}}, {"A4 landscape", {3508, 2480}},
        {"A3 portrait", {3508, 4961}}, {"A2 landscape", {7016, 4961}},
    };
    for (const auto& [caption, size] : expected) {
      Choose(dialog.cbSize, caption);
      EXPECT_EQ(QSize(dialog.seWidth->value(), dialog.seHeight->value()), size) << caption;
      EXPECT_FALSE(dialog.seWidth->isEnabled()) << caption;
    }
    EXPECT_TRUE(dialog.cbSize->itemText(0).startsWith("Screen ("));
    Choose(dialog.cbSize, "Custom");
    EXPECT_TRUE(dialog.seWidth->isEnabled());
    EXPECT_EQ(dialog.seWidth->maximum(), 65535);
    EXPECT_TRUE(dialog.lbAspect->text().contains("instead of stretching"));
  });
}

TEST_F(ExportImageTest, ASmallExportWritesThePicture) {
  // The spy is connected before the dialog opens, so an export that ends quickly is not missed.
  QSignalSpy ended(&TfrmExports::Instance(), &TfrmExports::ExportEnded);
  InDialog([&](TfrmExportImage& dialog) {
    Choose(dialog.cbSize, "Custom");
    TypeNumber(dialog.seWidth, 120);
    TypeNumber(dialog.seHeight, 80);
    Choose(dialog.cbSmoothing, "2×");
    TypeName(dialog, PathOf("rings.png"));
    QTest::mouseClick(dialog.Button_Export, Qt::LeftButton);
  });
  ASSERT_EQ(WaitForEnd(ended), TExportEnd::eeWritten);
  // Read back from disk. The picture has the typed size of 120 by 80, whatever smoothing was
  // chosen.
  const QImage image(PathOf("rings.png"));
  EXPECT_EQ(image.size(), QSize(120, 80));
  EXPECT_TRUE(TfrmExports::Instance().lbLastExport->text().contains("Written: rings.png"));
}

// A PNG or a JPEG export carries the genes it was drawn from, with its
// options: here 7 network iterations per block.
class ExportImageGenesTest : public ExportImageTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(ExportImageGenesTest, TheExportCarriesTheGenesAndOptionsItWasDrawnWith) {
  // Set before the dialog opens, so that the export and the expected genes below are both made
  // with it.
  Population.ActivationIterations = 7;
  QSignalSpy ended(&TfrmExports::Instance(), &TfrmExports::ExportEnded);
  InDialog([&](TfrmExportImage& dialog) {
    Choose(dialog.cbSize, "Custom");
    TypeNumber(dialog.seWidth, 64);
    TypeNumber(dialog.seHeight, 40);
    Choose(dialog.cbFormat, GetParam());
    TypeName(dialog, PathOf("rings"));
    QTest::mouseClick(dialog.Button_Export, Qt::LeftButton);
  });
  ASSERT_EQ(WaitForEnd(ended), TExportEnd::eeWritten);
  // The name was typed without an ending, so the file is found by listing the folder. Exactly one
  // entry also shows that nothing else was left beside it.
  const QStringList written = QDir(Folder.path()).entryList(QDir::Files);
  ASSERT_EQ(written.size(), 1);
  EXPECT_EQ(CarriedGenes(PathOf(written[0]).toStdString()), GenesOfPicture(*Genotype, Options));
}

// BMP is missing because it holds no genes; the next test shows the box disabled for it.
INSTANTIATE_TEST_SUITE_P(Formats, ExportImageGenesTest, ::testing::Values("PNG", "JPEG"));

TEST_F(ExportImageTest, IncludeGenesIsOfferedForTheFormatsThatHoldThem) {
  InDialog([&](TfrmExportImage& dialog) {
    auto* genes = dialog.findChild<QCheckBox*>("cbIncludeGenes");
    // Inside the lambda a failed ASSERT leaves only the lambda; InDialog still closes the dialog
    // afterwards.
    ASSERT_NE(genes, nullptr);
    for (const auto& [format, offered] : {std::pair{"BMP", false}, {"PNG", true}, {"JPEG", true}}) {
      Choose(dialog.cbFormat, format);
      // For BMP the box is disabled but keeps its tick, so going on to PNG offers the genes
      // switched on again.
      EXPECT_EQ(genes->isEnabled(), offered) << format;
      EXPECT_TRUE(genes->isChecked()) << format;
    }
  });
}

TEST_F(ExportImageTest, TheFormatGivesTheNameItsExtension) {
  QSignalSpy ended(&TfrmExports::Instance(), &TfrmExports::ExportEnded);
  InDialog([&](TfrmExportImage& dialog) {
    Choose(dialog.cbSize, "Custom");
    TypeNumber(dialog.seWidth, 64);
    TypeNumber(dialog.seHeight, 48);
    TypeName(dialog, PathOf("rings.png"));
    EXPECT_FALSE(dialog.seQuality->isEnabled());
    // Choosing the format replaces a known image ending in the name, giving rings.jpg and not
    // rings.png.jpg, and makes the quality field usable.
    Choose(dialog.cbFormat, "JPEG");
    EXPECT_TRUE(dialog.seQuality->isEnabled());
    EXPECT_EQ(dialog.edFileName->text(), PathOf("rings.jpg"));
    TypeNumber(dialog.seQuality, 75);
    QTest::mouseClick(dialog.Button_Export, Qt::LeftButton);
  });
  ASSERT_EQ(WaitForEnd(ended), TExportEnd::eeWritten);
  EXPECT_EQ(QImage(PathOf("rings.jpg")).size(), QSize(64, 48));
}

TEST_F(ExportImageTest, CancelLeavesNoFile) {
  QSignalSpy ended(&TfrmExports::Instance(), &TfrmExports::ExportEnded);
  InDialog([&](TfrmExportImage& dialog) {
    // 7680 by 4320 is over 33 million pixels, and with the strongest smoothing used here the
    // export is still running when Cancel is pressed.
    Choose(dialog.cbSize, "8K");
    Choose(dialog.cbSmoothing, "4×");
    TypeName(dialog, PathOf("large.png"));
    QTest::mouseClick(dialog.Button_Export, Qt::LeftButton);
  });
  TfrmExports& exports = TfrmExports::Instance();
  // The progress shows before the first band is done.
  EXPECT_TRUE(WaitUntil([&] {
    return exports.lbExportFile->text().startsWith("Exporting large.png");
  })) << exports.lbExportFile->text().toStdString();
  EXPECT_TRUE(exports.Button_CancelExport->isEnabled());
  QTest::mouseClick(exports.Button_CancelExport, Qt::LeftButton);
  ASSERT_EQ(WaitForEnd(ended), TExportEnd::eeCancelled);
  // Hidden files are listed as well, so a partly written file under a hidden name would also be
  // found.
  EXPECT_TRUE(QDir(Folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_TRUE(exports.lbLastExport->text().startsWith("Cancelled: large.png"));
}

// One refused input: a label for failures, the width to type, the file name inside the scratch
// folder (empty for none) and a part of the message expected.
struct TRefusal {
  const char* Name;
  int Width;
  const char* FileName;
  const char* Message;
};

TEST_F(ExportImageTest, BadInputIsShownAndKeepsTheDialogOpen) {
  const TRefusal refusals[] = {
      {"NoName", 100, "", "Choose a file name for the picture"},
      {"NameOfAnotherFormat", 100, "picture.bmp", "is one for a BMP file, but the format is PNG"},
  };
  for (const TRefusal& refusal : refusals) {
    // Made anew for each row, so that the count of one message below belongs to this row alone.
    TErrorBoxes boxes;
    bool stayedOpen = false;
    InDialog([&](TfrmExportImage& dialog) {
      Choose(dialog.cbSize, "Custom");
      TypeNumber(dialog.seWidth, refusal.Width);
      // An empty name has to stay empty; passed through PathOf it would become the path of the
      // folder.
      TypeName(dialog, refusal.FileName[0] ? PathOf(refusal.FileName) : QString());
      QTest::mouseClick(dialog.Button_Export, Qt::LeftButton);
      // Noted here because InDialog closes a dialog that is still open as soon as this function
      // returns.
      stayedOpen = dialog.isVisible();
    });
    EXPECT_TRUE(stayedOpen) << refusal.Name;
    ASSERT_EQ(boxes.Texts.size(), 1) << refusal.Name;
    EXPECT_TRUE(boxes.Texts[0].contains(refusal.Message)) << boxes.Texts[0].toStdString();
  }
  EXPECT_TRUE(QDir(Folder.path()).entryList(QDir::Files).isEmpty());
}

// The home folder of the program while it lives, so that "~" means a
// scratch folder.
class THomeFolder {
 public:
  // The old value is saved in the initialiser, before the body overwrites it. HOME belongs to the
  // whole process, so the destructor has to put it back for later tests.
  explicit THomeFolder(const QString& folder) : FPrevious(qgetenv("HOME")) {
    qputenv("HOME", folder.toLocal8Bit());
  }
  ~THomeFolder() { qputenv("HOME", FPrevious); }
  // A copy would restore HOME a second time, possibly while the first object is still in use.
  THomeFolder(const THomeFolder&) = delete;
  THomeFolder& operator=(const THomeFolder&) = delete;

 private:
  QByteArray FPrevious;
};

// Typed is what goes into the name field and Written the file expected for it, both relative to
// the scratch folder unless Typed starts with "~".
struct TCompletedName {
  const char* Name;
  const char* Typed;
  const char* Format;
  const char* Written;
};

// A name is mended, as the Animate window mends its names, rather than
// refused: the format's extension is added, and "~" is the home folder.
TEST_F(ExportImageTest, ANameIsCompletedAndWrittenUnderTheCompletedName) {
  const THomeFolder home(Folder.path());
  // The ending in "rings.v2" is not one of an image, so .bmp is added after it instead of
  // replacing it. "RINGS.PNG" already fits the format regardless of case and is kept as typed.
  const TCompletedName names[] = {
      {"NoExtension", "rings", "PNG", "rings.png"},
      {"NoExtensionJpeg", "rings", "JPEG", "rings.jpg"},
      {"NoImageExtension", "rings.v2", "BMP", "rings.v2.bmp"},
      {"UpperCaseExtension", "RINGS.PNG", "PNG", "RINGS.PNG"},
      {"Home", "~/home-rings", "PNG", "home-rings.png"},
  };
  QSignalSpy ended(&TfrmExports::Instance(), &TfrmExports::ExportEnded);
  for (const TCompletedName& name : names) {
    // A name with "~" must reach the dialog untouched; PathOf would put the folder in front of it.
    // The scratch folder is the home folder here, so all files land in the same place.
    const QString typed =
        QString(name.Typed).startsWith("~") ? QString(name.Typed) : PathOf(name.Typed);
    InDialog([&](TfrmExportImage& dialog) {
      Choose(dialog.cbSize, "Custom");
      TypeNumber(dialog.seWidth, 40);
      TypeNumber(dialog.seHeight, 30);
      Choose(dialog.cbFormat, name.Format);
      TypeName(dialog, typed);
      QTest::mouseClick(dialog.Button_Export, Qt::LeftButton);
      // Checked inside the lambda, since InDialog would afterwards close a dialog that had refused
      // the name.
      EXPECT_FALSE(dialog.isVisible()) << name.Name;
    });
    ASSERT_EQ(WaitForEnd(ended), TExportEnd::eeWritten) << name.Name;
    EXPECT_EQ(QImage(PathOf(name.Written)).size(), QSize(40, 30)) << name.Name;
  }
  // One file per row: no export overwrote another's and no extra file was left. "rings.png" and
  // "RINGS.PNG" count as two, as on a case-sensitive file system.
  EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files).size(), std::size(names));
}

// Told before the dialog closes, so that the user can mend it there.
TEST_F(ExportImageTest, AFolderThatDoesNotExistIsToldAndKeepsTheDialogOpen) {
  const THomeFolder home(Folder.path());
  // With the scratch folder as home, both spellings mean the same missing folder, so both rows
  // expect the same message with "~". The second has no ending either, yet the folder is what gets
  // reported.
  for (const QString& name : {PathOf("missing/rings.png"), QString("~/missing/rings")}) {
    TErrorBoxes boxes;
    bool stayedOpen = false;
    InDialog([&](TfrmExportImage& dialog) {
      Choose(dialog.cbSize, "Custom");
      TypeName(dialog, name);
      QTest::mouseClick(dialog.Button_Export, Qt::LeftButton);
      stayedOpen = dialog.isVisible();
    });
    EXPECT_TRUE(stayedOpen) << name.toStdString();
    ASSERT_EQ(boxes.Texts.size(), 1) << name.toStdString();
    EXPECT_EQ(boxes.Texts[0], "The folder ~/missing does not exist.");
  }
  EXPECT_EQ(TfrmExports::Instance().Pending(), 0) << "nothing was queued";
}

TEST_F(ExportImageTest, TheNextDialogStartsWithTheLastExportsChoices) {
  QSignalSpy ended(&TfrmExports::Instance(), &TfrmExports::ExportEnded);
  InDialog([&](TfrmExportImage& dialog) {
    Choose(dialog.cbSize, "Custom");
    TypeNumber(dialog.seWidth, 120);
    TypeNumber(dialog.seHeight, 80);
    Choose(dialog.cbSmoothing, "3×");
    Choose(dialog.cbFormat, "JPEG");
    TypeNumber(dialog.seQuality, 70);
    TypeName(dialog, PathOf("first"));
    QTest::mouseClick(dialog.Button_Export, Qt::LeftButton);
  });
  ASSERT_EQ(WaitForEnd(ended), TExportEnd::eeWritten);
  // Changed and cancelled: the dialog after it starts as the export left it.
  InDialog([&](TfrmExportImage& dialog) {
    // These choices are dropped when InDialog rejects the dialog: only an export stores its
    // choices, so 4K and BMP must not appear in the next one.
    Choose(dialog.cbSize, "4K");
    Choose(dialog.cbFormat, "BMP");
  });
  InDialog([&](TfrmExportImage& dialog) {
    EXPECT_EQ(dialog.cbSize->currentText(), "Custom");
    EXPECT_EQ(dialog.seWidth->value(), 120);
    EXPECT_EQ(dialog.seHeight->value(), 80);
    // The boxes are compared by index here: 2 is the third entry, the "3×" chosen above.
    EXPECT_EQ(dialog.cbSmoothing->currentIndex(), 2);
    EXPECT_EQ(dialog.cbFormat->currentText(), "JPEG");
    EXPECT_EQ(dialog.seQuality->value(), 70);
    EXPECT_EQ(dialog.edFileName->text(), QDir(Folder.path()).absolutePath() + "/")
        << "the folder, for the next name";
    // Typed after the folder, the name goes there.
    QTest::keyClicks(dialog.edFileName, "second");
    // Only the name and the size are new. The format still comes from the first export, which is
    // why the file below is second.jpg.
    TypeNumber(dialog.seWidth, 24);
    TypeNumber(dialog.seHeight, 16);
    QTest::mouseClick(dialog.Button_Export, Qt::LeftButton);
  });
  ASSERT_EQ(WaitForEnd(ended), TExportEnd::eeWritten);
  EXPECT_EQ(QImage(PathOf("second.jpg")).size(), QSize(24, 16));
}

TEST_F(ExportImageTest, APresetComesBackAndOneThatIsGoneLeavesItsSize) {
  InDialog([&](TfrmExportImage& dialog) {
    Choose(dialog.cbSize, "A3 landscape");
    TypeName(dialog, PathOf("a3.png"));
    // Remembered as the export is queued; it need not finish here.
    QTest::mouseClick(dialog.Button_Export, Qt::LeftButton);
  });
  // Nothing waits for the end here; TearDown does that. The next dialog needs only the choices
  // stored when the export was queued.
  TfrmExports::Instance().CancelAll();
  InDialog([&](TfrmExportImage& dialog) {
    EXPECT_TRUE(dialog.cbSize->currentText().startsWith("A3 landscape"));
    EXPECT_EQ(QSize(dialog.seWidth->value(), dialog.seHeight->value()), QSize(4961, 3508));
  });
  // The last export was of the screen's size on another screen.
  QObject dialogSettings;
  // An object with the dialog's name lets WriteSetting store values where the dialog will look for
  // its own.
  dialogSettings.setObjectName("frmExportImage");
  // No preset has this caption unless the screen is of that very size. The dialog then falls back
  // to Custom and keeps the stored width and height, so the picture size survives a change of
  // screen.
  WriteSetting(dialogSettings, "cbSize", "Screen (5120 × 2880)");
  WriteSetting(dialogSettings, "seWidth", 5120);
  WriteSetting(dialogSettings, "seHeight", 2880);
  InDialog([&](TfrmExportImage& dialog) {
    EXPECT_EQ(dialog.cbSize->currentText(), "Custom");
    EXPECT_EQ(QSize(dialog.seWidth->value(), dialog.seHeight->value()), QSize(5120, 2880));
  });
}

}  // namespace
