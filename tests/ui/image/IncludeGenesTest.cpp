// "Include genes" in the Export Image dialog and the Animate window, as a
// user works it: checked (the default) the file carries the network it was
// drawn from; unchecked it is byte for byte the plain picture or clip; the
// choice comes back when the dialog opens again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <ostream>

#include "fAnimate.h"
#include "fExportImage.h"
#include "uCarriedGenes.h"
#include "uFileBytes.h"
#include "uGenotypeText.h"
#include "uGuiTestSupport.h"
#include "uPictureGenesChunks.h"
#include "uRingsNetwork.h"

namespace {

// Runs one scenario on two dialogs, with each parameter row saying which dialog to drive and what
// file to ask for. Write and CheckedOnOpening branch on the row, so the test body is the same for
// both. The order in that body matters: each look at the box on opening checks the choice left by
// the write before it. The two files written to the temporary folder are then read back and
// compared as bytes.
enum class TGenesDialog { gdExportImage, gdAnimate };

struct TIncludeGenesCase {
  const char* Name;
  TGenesDialog Dialog;
  // The Export Image dialog's format; the Animate window's follows the name.
  const char* Format;
  const char* Extension;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type; without it a failing row would be printed as raw bytes.
void PrintTo(const TIncludeGenesCase& row, std::ostream* out) {
  *out << row.Name;
}

// Searches all descendants, and both the object name and the type must match: a QLabel named
// "cbSize" would not be found as a QComboBox.
template <class T>
T* Child(QWidget& window, const char* name) {
  T* child = window.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

class IncludeGenesTest : public ::testing::TestWithParam<TIncludeGenesCase> {
 protected:
  // Runs before any fixture is constructed. SetUp would be too late, because the Genotype member
  // is already built by then from text that names the Gaussian function.
  static void SetUpTestSuite() { RegisterAllTransferFunctions(); }
  void SetUp() override { Population.ActivationIterations = 4; }
  // The exports object is shared by all rows, so a leftover export would run on into the next one.
  // Waiting here also comes before the fixture's members, the genotype and folder among them, are
  // destroyed.
  void TearDown() override {
    TfrmExports::Instance().CancelAll();
    EXPECT_TRUE(WaitUntil([] { return TfrmExports::Instance().Pending() == 0; }));
  }

  TTestPopulation Population;
  TNoise Noise{1024};
  TRenderOptions Options;
  QTemporaryDir Folder;
  // Declared after Population because members are initialised in order and this one is built from
  // it; it is also destroyed first.
  std::unique_ptr<TGenotype> Genotype = GenotypeFromText(Population, RingsNetworkText);

  std::string PathOf(const QString& name) const {
    return QFile::encodeName(Folder.filePath(name)).toStdString();
  }

  // Opens the dialog, sets the box as Include says, writes Name into the
  // folder and closes; returns once the file is written.
  void Write(bool include, const QString& name) {
    if (GetParam().Dialog == TGenesDialog::gdExportImage)
      WriteFromExportImage(include, name);
    else
      WriteFromAnimate(include, name);
  }

  // Whether "Include genes" is checked when the dialog opens.
  bool CheckedOnOpening() {
    bool checked = false;
    if (GetParam().Dialog == TGenesDialog::gdExportImage) {
      // The answer is set up before the dialog is executed and runs while that call is in
      // progress, which is why it can fill the local by reference. Rejecting closes the dialog
      // without exporting.
      AnswerModal<TfrmExportImage>([&](TfrmExportImage& dialog) {
        checked = IncludeGenes(dialog).isChecked();
        dialog.reject();
      });
      ExecuteExportImageDialog(nullptr, *Genotype, Noise, Options);
    } else {
      TfrmAnimate window(nullptr, Noise, Options, {Genotype.get(), nullptr, -1, akSweep});
      window.show();
      checked = IncludeGenes(window).isChecked();
      window.reject();
    }
    return checked;
  }

 private:
  static QCheckBox& IncludeGenes(QWidget& window) {
    auto* box = window.findChild<QCheckBox*>("cbIncludeGenes");
    // A reference cannot stand for a missing box, and ASSERT macros need a function returning
    // void, so this throws.
    if (box == nullptr) throw std::runtime_error("no cbIncludeGenes");
    // Qt marks the shortcut letter with "&", so a label such as "Include &genes" compares equal.
    EXPECT_EQ(box->text().remove('&'), "Include genes");
    return *box;
  }

  static void SetBox(QCheckBox& box, bool include) {
    // Space toggles, so it is pressed only when the state differs; with the box already as wanted,
    // a press would turn it the wrong way.
    if (box.isChecked() != include) QTest::keyClick(&box, Qt::Key_Space);
    ASSERT_EQ(box.isChecked(), include);
  }

  void WriteFromExportImage(bool include, const QString& name) {
    // Starts listening before the dialog can begin an export, so that a quick ending is not
    // missed.
    QSignalSpy ended(&TfrmExports::Instance(), &TfrmExports::ExportEnded);
    AnswerModal<TfrmExportImage>([&](TfrmExportImage& dialog) {
      auto* size = Child<QComboBox>(dialog, "cbSize");
      size->setCurrentIndex(size->count() - 1);  // Custom
      Child<QSpinBox>(dialog, "seWidth")->setValue(64);
      Child<QSpinBox>(dialog, "seHeight")->setValue(40);
      auto* format = Child<QComboBox>(dialog, "cbFormat");
      format->setCurrentIndex(format->findText(GetParam().Format));
      auto* fileName = Child<QLineEdit>(dialog, "edFileName");
      // Typed keys are inserted into whatever text is there, so a name already in the field would
      // be mixed with the path.
      fileName->clear();
      QTest::keyClicks(fileName, Folder.filePath(name));
      SetBox(IncludeGenes(dialog), include);
      QTest::mouseClick(Child<QPushButton>(dialog, "Button_Export"), Qt::LeftButton);
      if (dialog.isVisible()) dialog.reject();
    });
    ExecuteExportImageDialog(nullptr, *Genotype, Noise, Options);
    ASSERT_TRUE(WaitForSignal(ended));
    // The signal tells that an export ended, not how; its second argument does, and any end other
    // than written fails here.
    ASSERT_EQ(ended.takeFirst().at(1).value<TExportEnd>(), TExportEnd::eeWritten);
  }

  void WriteFromAnimate(bool include, const QString& name) {
    TfrmAnimate window(nullptr, Noise, Options, {Genotype.get(), nullptr, -1, akSweep});
    window.show();
    Child<QDoubleSpinBox>(window, "seDuration")->setValue(0.2);
    Child<QComboBox>(window, "cbSize")->setCurrentText("320x200");
    SetBox(IncludeGenes(window), include);
    // Set up before the click, since the click is what brings up the file dialog.
    AnswerFileDialog(Folder.path(), name);
    QTest::mouseClick(Child<QPushButton>(window, "Button_Export"), Qt::LeftButton);
    auto* status = Child<QLabel>(window, "Label_ExportStatus");
    // The label is the sign that the clip is finished. The window is a local, so it has to outlive
    // this wait.
    ASSERT_TRUE(WaitUntil([&] { return status->text().startsWith("Saved"); }))
        << status->text().toStdString();
    QTest::mouseClick(Child<QPushButton>(window, "Button_Close"), Qt::LeftButton);
  }
};

// Unchecked is written first because checked is the default: in the other order, the check after
// the first write would pass even if nothing were remembered.
TEST_P(IncludeGenesTest, CheckedCarriesTheGenesUncheckedWritesThePlainFileAndIsRemembered) {
  const QString extension = GetParam().Extension;
  EXPECT_TRUE(CheckedOnOpening()) << "checked the first time";

  Write(false, "plain." + extension);
  EXPECT_FALSE(CheckedOnOpening()) << "unchecked is remembered";
  Write(true, "genes." + extension);
  EXPECT_TRUE(CheckedOnOpening()) << "checked again is remembered";

  const std::string plain = ReadBytes(PathOf("plain." + extension));
  const std::string withGenes = ReadBytes(PathOf("genes." + extension));
  EXPECT_EQ(CarriedGenes(PathOf("genes." + extension)), GenesOfPicture(*Genotype, Options));
  EXPECT_FALSE(FindPictureGenes(TPictureMemory(plain)).Genes.has_value());
  // Compared whole, not printed: the files are binary.
  EXPECT_TRUE(plain != withGenes);
  // Stripping the genes must give back the plain file exactly. The inequality above keeps this
  // from passing when both files are written without genes.
  EXPECT_TRUE(plain == WithoutPictureGenes(withGenes)) << "the plain file, byte for byte";
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, IncludeGenesTest,
    ::testing::Values(
        TIncludeGenesCase{"ExportImagePng", TGenesDialog::gdExportImage, "PNG", "png"},
        TIncludeGenesCase{"ExportImageJpeg", TGenesDialog::gdExportImage, "JPEG", "jpg"},
        TIncludeGenesCase{"AnimateWebP", TGenesDialog::gdAnimate, "", "webp"}),
    [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
