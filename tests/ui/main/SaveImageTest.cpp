// Saving an image through the save dialog, answered by the test.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "fZoomImage.h"
#include "uCarriedGenes.h"
#include "uFileBytes.h"
#include "uGuiTestSupport.h"
#include "uImageFiles.h"
#include "uMainWindowFixture.h"
#include "uPictureGenesChunks.h"

namespace {

// Drives Save Image with scripted answers to its dialog, then looks at what was written to a
// temporary folder. A modal dialog holds up the code that opened it, so a test sets up its answer
// first, triggers the save next and checks the result once that call has returned. What the dialog
// offered is recorded while it is open and compared afterwards. The format of a file is judged by
// its first bytes and not by its name, because several cases expect a name and a format that
// differ.
enum class TWritten { JPEG, PNG, BMP };

// What the file's first bytes say it is, and its size in pixels.
struct TFileKind {
  TWritten Format;
  QSize Size;
};

// Starts from BMP, so the last branch only has to refuse a file that lacks the BM mark. A file
// that can't be read or recognised throws, which GoogleTest reports as a failure of the test.
TFileKind KindOfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + path.toStdString());
  const QByteArray head = file.read(32);
  TFileKind kind{TWritten::BMP, {}};
  if (head.startsWith("\xFF\xD8\xFF"))
    kind.Format = TWritten::JPEG;
  else if (head.startsWith("\x89PNG"))
    kind.Format = TWritten::PNG;
  else if (!head.startsWith("BM"))
    throw std::runtime_error(path.toStdString() + " is no image file");
  // A BMP here may be called "image.gif" or have no suffix, so its format is given to Qt outright.
  // A file that Qt can't decode gives a null image of size 0 × 0, which fails the size checks.
  kind.Size = QImage(path, kind.Format == TWritten::BMP ? "BMP" : nullptr).size();
  return kind;
}

class SaveImage : public MainWindowFixture {
 protected:
  // Answers the next save dialog with Name in the temporary folder and
  // records what the dialog offered.
  void AnswerSaveDialog(const QString& name) {
    // The name is captured by value, as the lambda runs only when the dialog opens, after this
    // function has returned.
    AnswerModal<QFileDialog>([this, name](QFileDialog& dialog) {
      Offered.NameFilters = dialog.nameFilters();
      // fileNameEdit is the name field inside Qt's own file dialog. If it isn't found, InitialName
      // stays empty and the comparison with "*.jpg" fails.
      if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit"))
        Offered.InitialName = edit->text();
      Offered.Confirms = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
      // An empty name stands for Cancel.
      if (name.isEmpty()) {
        dialog.reject();
        return;
      }
      // The folder is set before the name is typed, so that a bare name such as "image.png" lands
      // in the temporary folder.
      dialog.setDirectory(Folder.path());
      TypeFileName(dialog, name);
    });
  }

  QStringList WrittenFiles() const { return QDir(Folder.path()).entryList(QDir::Files); }

  // Confirms starts out true, so it means something only together with the other two, which stay
  // empty until a dialog has opened.
  struct {
    QStringList NameFilters;
    QString InitialName;
    bool Confirms = true;
  } Offered;
  QTemporaryDir Folder;
};

struct TSaveCase {
  const char* Name;
  TWritten Format;
};
void PrintTo(const TSaveCase& row, std::ostream* out) {
  *out << row.Name;
}

class SaveImageByName : public SaveImage, public ::testing::WithParamInterface<TSaveCase> {};

TEST_P(SaveImageByName, WritesTheFormatTheTypedNameSaysUnderExactlyThatName) {
  // The dialog is sent to another folder below; the program's own current folder must not follow
  // it.
  const QString currentFolder = QDir::currentPath();
  AnswerSaveDialog(GetParam().Name);
  ChooseFromContextMenu(&View(4), Window->SaveImage1);

  EXPECT_EQ(Offered.NameFilters,
            QStringList({"JPG Files (*.jpg)", "BMP Files (*.bmp)", "PNG Files (*.png)"}));
  EXPECT_EQ(Offered.InitialName, "*.jpg");
  EXPECT_TRUE(Offered.Confirms);
  EXPECT_EQ(QDir::currentPath(), currentFolder);
  // Compares the whole listing, so a suffix added to the typed name fails, and so does a second
  // file beside it.
  EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList({GetParam().Name}));
  const TFileKind written = KindOfFile(Folder.filePath(GetParam().Name));
  EXPECT_EQ(written.Format, GetParam().Format);
  EXPECT_EQ(written.Size, QSize(210, 128));
}

// The suffix counts in either case, and a missing or unknown one gives a BMP: "image.gif" keeps
// its name but holds BMP data. Test names can't contain dots, so the cases are numbered and
// PrintTo shows which name was typed.
INSTANTIATE_TEST_SUITE_P(Names, SaveImageByName,
                         ::testing::Values(TSaveCase{"image.jpg", TWritten::JPEG},
                                           TSaveCase{"IMAGE.JPEG", TWritten::JPEG},
                                           TSaveCase{"image.png", TWritten::PNG},
                                           TSaveCase{"image.bmp", TWritten::BMP},
                                           TSaveCase{"image", TWritten::BMP},
                                           TSaveCase{"image.gif", TWritten::BMP}));

// The name field starts with a pattern: Enter on it, or on any other pattern,
// filters the listing and writes nothing. Only a name typed next is written.
struct TPatternCase {
  const char* Typed;  // empty: Enter on the name the dialog opens with
  // The filter expected once Enter has been pressed on the pattern.
  const char* SelectedFilter;
};
void PrintTo(const TPatternCase& row, std::ostream* out) {
  *out << '"' << row.Typed << '"';
}

class SaveImageOnAPattern : public SaveImage, public ::testing::WithParamInterface<TPatternCase> {};

TEST_P(SaveImageOnAPattern, FiltersAndWritesNothingUntilANameIsTyped) {
  bool stayedOpen = false;
  QString selectedFilter;
  QStringList writtenMeanwhile;
  AnswerModal<QFileDialog>([&](QFileDialog& dialog) {
    dialog.setDirectory(Folder.path());
    if (*GetParam().Typed) {
      TypeFileName(dialog, GetParam().Typed);
    } else {
      auto* nameField = dialog.findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(nameField, nullptr);
      // Enter goes to the untouched field, so what is accepted is the text the dialog opened with.
      QTest::keyClick(nameField, Qt::Key_Return);
    }
    // These three are read between the pattern and the real name, since the name that follows
    // closes the dialog and writes a file.
    stayedOpen = dialog.isVisible();
    selectedFilter = dialog.selectedNameFilter();
    writtenMeanwhile = WrittenFiles();
    if (!stayedOpen) return;
    // The typed suffix decides even against the filter: after "*.BMP" the BMP filter is selected,
    // yet this file must be a PNG.
    TypeFileName(dialog, "typed.png");
  });
  ChooseFromContextMenu(&View(2), Window->SaveImage1);

  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(writtenMeanwhile, QStringList());
  EXPECT_EQ(selectedFilter, GetParam().SelectedFilter);
  EXPECT_EQ(WrittenFiles(), QStringList({"typed.png"}));
  EXPECT_EQ(KindOfFile(Folder.filePath("typed.png")).Format, TWritten::PNG);
}

// A pattern equal to one of the filters selects it, whatever its case. The others, such as "*.txt"
// or "image?.jpg", leave the first filter selected.
INSTANTIATE_TEST_SUITE_P(Patterns, SaveImageOnAPattern,
                         ::testing::Values(TPatternCase{"", "JPG Files (*.jpg)"},
                                           TPatternCase{"*.jpg", "JPG Files (*.jpg)"},
                                           TPatternCase{"*.png", "PNG Files (*.png)"},
                                           TPatternCase{"*.BMP", "BMP Files (*.bmp)"},
                                           TPatternCase{"*.txt", "JPG Files (*.jpg)"},
                                           TPatternCase{"image?.jpg", "JPG Files (*.jpg)"},
                                           TPatternCase{"[ab].bmp", "JPG Files (*.jpg)"}));

// Replacing a file asks first; No keeps the old file and the dialog open.
struct TReplaceCase {
  QMessageBox::StandardButton Answer;
  bool Replaced;
};
void PrintTo(const TReplaceCase& row, std::ostream* out) {
  *out << (row.Answer == QMessageBox::Yes ? "Yes" : "No");
}

class SaveImageOverAFile : public SaveImage, public ::testing::WithParamInterface<TReplaceCase> {};

TEST_P(SaveImageOverAFile, AsksBeforeReplacingIt) {
  const QString path = Folder.filePath("old.bmp");
  {
    // The inner block closes the file, so its bytes are on disk before the dialog looks for it.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale");
  }
  QString question;
  bool stayedOpen = false;
  AnswerModal<QFileDialog>([&](QFileDialog& dialog) {
    dialog.setDirectory(Folder.path());
    // The question comes up while the name below is being entered, so its answer has to be ready
    // before that.
    AnswerModal<QMessageBox>([&](QMessageBox& box) {
      question = box.text();
      box.button(GetParam().Answer)->click();
    });
    TypeFileName(dialog, "old.bmp");
    stayedOpen = dialog.isVisible();
    // After No the dialog is still open and has to be dismissed, or SaveImage would not return.
    if (stayedOpen) dialog.reject();
  });
  Window->SaveImage(View(0).Bitmap(), std::string());

  EXPECT_TRUE(question.contains("old.bmp")) << question.toStdString();
  EXPECT_EQ(stayedOpen, !GetParam().Replaced);
  if (GetParam().Replaced) {
    // The old content is no image, so KindOfFile would throw if the file had not been replaced.
    EXPECT_EQ(KindOfFile(path).Size, QSize(210, 128));
  } else {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "stale");
  }
  EXPECT_EQ(WrittenFiles(), QStringList({"old.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Answers, SaveImageOverAFile,
                         ::testing::Values(TReplaceCase{QMessageBox::Yes, true},
                                           TReplaceCase{QMessageBox::No, false}));

TEST_F(SaveImage, CancellingWritesNothing) {
  AnswerSaveDialog(QString());
  Window->SaveImage(View(0).Bitmap(), std::string());
  EXPECT_TRUE(QDir(Folder.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(SaveImage, ZoomWindowSavesAtItsCurrentResolution) {
  TfrmZoomImage* zoom = TfrmZoomImage::ShowZoom(*Genotypes()[0], Window->Noise(),
                                                Window->RenderOptions());
  // The resolution is set before saving; 1024 × 768 differs from the 210 × 128 of a grid image, so
  // the size tells which picture was written.
  zoom->SetResolution1->findChild<QAction*>("N1024x7681")->trigger();
  AnswerSaveDialog("zoomed.png");
  zoom->SaveImage1->trigger();
  const TFileKind written = KindOfFile(Folder.filePath("zoomed.png"));
  EXPECT_EQ(written.Format, TWritten::PNG);
  EXPECT_EQ(written.Size, QSize(1024, 768));
}

// Save Image of the grid and of a zoom window: a PNG or a JPEG carries the
// genes of the image it shows, and its other bytes are those of the picture
// without them.
struct TGenesSaveCase {
  // The suffix leads the program to a format and Format sets the encoding it is compared with, so
  // the two must agree in each row.
  const char* Name;
  TImageFileFormat Format;
  bool FromZoom;
};
void PrintTo(const TGenesSaveCase& row, std::ostream* out) {
  *out << (row.FromZoom ? "zoom " : "grid ") << row.Name;
}

class SaveImageWithGenes : public SaveImage,
                           public ::testing::WithParamInterface<TGenesSaveCase> {};

TEST_P(SaveImageWithGenes, ThePictureCarriesTheGenesOfTheImageItShows) {
  const TGenotype& genotype = Window->GenotypeOfView(View(3));
  AnswerSaveDialog(GetParam().Name);
  TfrmZoomImage* zoom = nullptr;
  if (GetParam().FromZoom) {
    zoom = TfrmZoomImage::ShowZoom(genotype, Window->Noise(), Window->RenderOptions());
    zoom->SaveImage1->trigger();
  } else {
    ChooseFromContextMenu(&View(3), Window->SaveImage1);
  }
  const std::string file = QFile::encodeName(Folder.filePath(GetParam().Name)).toStdString();
  EXPECT_EQ(CarriedGenes(file), GenesOfPicture(genotype, Window->RenderOptions()));
  // Refers to the picture inside the zoom window, which is why that window is closed only after
  // the comparison.
  const TPixelBuffer& shown = zoom ? zoom->Image->Bitmap() : View(3).Bitmap();
  // With the genes taken out, the file must equal a plain encoding of the same pixels byte for
  // byte. This holds for JPEG too, as both sides encode the same buffer.
  EXPECT_EQ(WithoutPictureGenes(ReadBytes(file)), EncodeImage(shown, GetParam().Format));
  if (zoom) zoom->close();
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SaveImageWithGenes,
    ::testing::Values(TGenesSaveCase{"grid.png", TImageFileFormat::ifPNG, false},
                      TGenesSaveCase{"grid.jpg", TImageFileFormat::ifJPEG, false},
                      TGenesSaveCase{"zoom.png", TImageFileFormat::ifPNG, true},
                      TGenesSaveCase{"zoom.jpg", TImageFileFormat::ifJPEG, true}));

TEST_F(SaveImage, AFolderThatIsGoneIsReportedAndTheProgramCarriesOn) {
  TErrorBoxes boxes;
  // The subfolder is never created, so writing the file has to fail.
  AnswerSaveDialog("missing/image.jpg");
  ChooseFromContextMenu(&View(1), Window->SaveImage1);
  ASSERT_EQ(boxes.Texts.size(), 1);
  EXPECT_TRUE(boxes.Texts[0].contains("image.jpg")) << boxes.Texts[0].toStdString();
  // A click that still counts shows that the window works on after the error.
  ClickView(1);
  EXPECT_EQ(View(1).Tag, 1);
}

}  // namespace
