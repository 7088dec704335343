// Saving an image through the save dialog, answered by the test.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include "fZoomImage.h"
#include "uGuiTestSupport.h"
#include "uMainWindowFixture.h"

namespace {

enum class TWritten { JPEG, PNG, BMP };

// What the file's first bytes say it is, and its size in pixels.
struct TFileKind {
  TWritten Format;
  QSize Size;
};

TFileKind KindOfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + path.toStdString());
  const QByteArray head = file.read(32);
  // BMP is the starting value, so a file beginning with "BM" passes all three tests unchanged and
  // anything unknown throws.
  TFileKind kind{TWritten::BMP, {}};
  if (head.startsWith("\xFF\xD8\xFF"))
    kind.Format = TWritten::JPEG;
  else if (head.startsWith("\x89PNG"))
    kind.Format = TWritten::PNG;
  else if (!head.startsWith("BM"))
    throw std::runtime_error(path.toStdString() + " is no image file");
  // The name can contradict the content: "image.gif" holds BMP data. BMP is therefore named
  // outright, while the other formats are left to Qt to detect. A file that does not decode gives
  // an empty size, which fails the size checks.
  kind.Size = QImage(path, kind.Format == TWritten::BMP ? "BMP" : nullptr).size();
  return kind;
}

class SaveImage : public MainWindowFixture {
 protected:
  // Answers the next save dialog with Name in the temporary folder and
  // records what the dialog offered.
  void AnswerSaveDialog(const QString& name) {
    // Call this before the save starts, because a modal dialog holds up the code that opens it.
    // The name is captured by value, since the answer runs after this method has returned.
    AnswerModal<QFileDialog>([this, name](QFileDialog& dialog) {
      Offered.NameFilters = dialog.nameFilters();
      if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit"))
        Offered.InitialName = edit->text();
      Offered.Confirms = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
      // An empty name stands for the user cancelling. What the dialog offered has been recorded by
      // then.
      if (name.isEmpty()) {
        dialog.reject();
        return;
      }
      // Typed into the name field, as the user does: selectFile leaves the
      // field alone once it has the focus, which the dialog gives it as soon
      // as its window is active.
      dialog.setDirectory(Folder.path());
      auto* nameField = dialog.findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(nameField, nullptr);
      nameField->setText(name);
      // accept is protected in QFileDialog, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(&dialog, "accept");
    });
  }

  struct {
    QStringList NameFilters;
    QString InitialName;
    // Starts as true so that the check for false also fails when no dialog was ever answered.
    bool Confirms = true;
  } Offered;
  QTemporaryDir Folder;
};

struct TSaveCase {
  const char* Name;
  TWritten Format;
};
// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const TSaveCase& row, std::ostream* out) {
  *out << row.Name;
}

class SaveImageByName : public SaveImage, public ::testing::WithParamInterface<TSaveCase> {};

TEST_P(SaveImageByName, WritesTheFormatTheTypedNameSaysUnderExactlyThatName) {
  const QString currentFolder = QDir::currentPath();
  AnswerSaveDialog(GetParam().Name);
  ChooseFromContextMenu(&View(4), Window->SaveImage1);

  EXPECT_EQ(Offered.NameFilters,
            QStringList({"JPG Files (*.jpg)", "BMP Files (*.bmp)", "PNG Files (*.png)"}));
  EXPECT_EQ(Offered.InitialName, "*.jpg");
  EXPECT_FALSE(Offered.Confirms);
  // Browsing to another folder in the dialog must not move the program's working folder.
  EXPECT_EQ(QDir::currentPath(), currentFolder);
  // The list must hold exactly the typed name, so an added suffix, such as "image" becoming
  // "image.bmp", fails here.
  EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files), QStringList({GetParam().Name}));
  const TFileKind written = KindOfFile(Folder.filePath(GetParam().Name));
  EXPECT_EQ(written.Format, GetParam().Format);
  EXPECT_EQ(written.Size, QSize(210, 128));
}

// The suffix decides whatever its case, as "IMAGE.JPEG" shows. With no suffix or an unknown one
// the content is BMP, even though the dialog first offers "*.jpg".
INSTANTIATE_TEST_SUITE_P(Names, SaveImageByName,
                         ::testing::Values(TSaveCase{"image.jpg", TWritten::JPEG},
                                           TSaveCase{"IMAGE.JPEG", TWritten::JPEG},
                                           TSaveCase{"image.png", TWritten::PNG},
                                           TSaveCase{"image.bmp", TWritten::BMP},
                                           TSaveCase{"image", TWritten::BMP},
                                           TSaveCase{"image.gif", TWritten::BMP}));

TEST_F(SaveImage, ReplacesAnExistingFileWithoutAsking) {
  const QString path = Folder.filePath("old.bmp");
  {
    // The inner scope closes the file, so "stale" is on disk before the save. If it were left
    // there, KindOfFile would throw, as it matches no signature.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale");
  }
  AnswerSaveDialog("old.bmp");
  Window->SaveImage(View(0).Bitmap());
  EXPECT_EQ(KindOfFile(path).Size, QSize(210, 128));
}

TEST_F(SaveImage, CancellingWritesNothing) {
  AnswerSaveDialog(QString());
  Window->SaveImage(View(0).Bitmap());
  EXPECT_TRUE(QDir(Folder.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(SaveImage, ZoomWindowSavesAtItsCurrentResolution) {
  TfrmZoomImage* zoom = TfrmZoomImage::ShowZoom(*Genotypes()[0], Window->Noise(),
                                                Window->RenderOptions());
  // Without this change of resolution the test could not tell the zoom window's own size from the
  // 210 x 128 of the main window's images.
  zoom->SetResolution1->findChild<QAction*>("N1024x7681")->trigger();
  AnswerSaveDialog("zoomed.png");
  zoom->SaveImage1->trigger();
  const TFileKind written = KindOfFile(Folder.filePath("zoomed.png"));
  EXPECT_EQ(written.Format, TWritten::PNG);
  EXPECT_EQ(written.Size, QSize(1024, 768));
}

TEST_F(SaveImage, AFolderThatIsGoneIsReportedAndTheProgramCarriesOn) {
  TErrorBoxes boxes;
  // Nothing creates the folder "missing", so the dialog accepts the name but the write has to
  // fail.
  AnswerSaveDialog("missing/image.jpg");
  ChooseFromContextMenu(&View(1), Window->SaveImage1);
  ASSERT_EQ(boxes.Texts.size(), 1);
  EXPECT_TRUE(boxes.Texts[0].contains("image.jpg")) << boxes.Texts[0].toStdString();
  // A click that still counts after the error shows that the window goes on working.
  ClickView(1);
  EXPECT_EQ(View(1).Tag, 1);
}

}  // namespace
