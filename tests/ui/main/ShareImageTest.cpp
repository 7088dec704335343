// Sharing images: File › Open, Edit › Paste and Copy put a network from a
// picture, a file or the clipboard into the grid's first image.
#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <functional>

#include "fVisaro.h"
#include "uFileBytes.h"
#include "uGenotypeText.h"
#include "uGuiTestSupport.h"
#include "uImageFiles.h"
#include "uMainWindowFixture.h"
#include "uPictureGenes.h"

namespace {

// The image whose network the tests share; any but the first.
constexpr int Shared = 5;

// Public: the table cases below share through these.
class ShareImage : public MainWindowFixture {
 public:
  using MainWindowFixture::View;
  // Looks the action up by its object name. The check is an EXPECT because an ASSERT can only
  // leave a function that returns void.
  QAction* Action(const char* name) const {
    auto* action = Window->findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  // The network XML of the shared image, as if drawn with the given options. The favourite in its
  // lineage is what the tool tip of the generation number is later checked for.
  std::string SharedGenes(const TRenderOptions& options) const {
    const TGenotype& genotype = *Genotypes()[Shared];
    TPictureLineage lineage;
    lineage.Favorite = TFavoriteLineage{"Landscapes", "Blue waves"};
    return NetworkXml(genotype, PictureOptionsOf(genotype, options), lineage);
  }
  // Uses the window's present options, so the network fits the grid's inputs and can be taken in
  // without a question.
  std::string SharedGenes() const { return SharedGenes(Window->RenderOptions()); }
  // The shared image's own pixels with its genes embedded, so picture and network belong together.
  std::string SharedPng() const {
    return EncodeImage(View(Shared).Bitmap(), TImageFileFormat::ifPNG, SharedGenes());
  }
  // Returns the full path, ready to be opened or turned into a URL.
  std::string WriteFile(const QString& name, const std::string& bytes) const {
    const std::string fileName = Folder.filePath(name).toStdString();
    WriteBytes(fileName, bytes);
    return fileName;
  }
  void Open(const std::string& fileName) const {
    // The file name has to be set before the action runs, because the action asks for it at once.
    SetNextOpenFileName(QString::fromStdString(fileName));
    Action("Action_Open")->trigger();
  }
  // Sends the window what a drop of the file from a file manager sends.
  void Drop(const QString& fileName) const {
    // May live on the stack: the events only point to it, and sendEvent returns after they have
    // been handled.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(fileName)});
    const QPointF centre = QRectF(Window->rect()).center();
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &enter);
    // A real drop follows only a drag that the window accepted, so the drop isn't sent otherwise.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &drop);
  }
  void Paste(QMimeData* data) const {
    // The clipboard takes ownership of the data, so callers create it with new and must not delete
    // it or use it afterwards.
    QApplication::clipboard()->setMimeData(data);
    Action("Action_Paste")->trigger();
  }
  // The first image shows exactly the shared image's network and picture.
  void ExpectFirstIsShared() const {
    // Genes and pixels are checked separately: the right network with a picture that was not
    // redrawn would pass the first check alone.
    EXPECT_EQ(ExactGenesText(*Genotypes()[0]), ExactGenesText(*Genotypes()[Shared]));
    EXPECT_TRUE(View(0).Bitmap() == View(Shared).Bitmap());
  }

  QTemporaryDir Folder;
};

struct TShareCase {
  const char* Name;
  std::function<void(ShareImage&)> Share;
};

class ShareImageFrom : public ShareImage, public ::testing::WithParamInterface<TShareCase> {};

TEST_P(ShareImageFrom, PutsTheNetworkIntoTheFirstImageExactly) {
  // If the two images were equal from the start, the test would pass without anything having been
  // shared.
  ASSERT_NE(ExactGenesText(*Genotypes()[0]), ExactGenesText(*Genotypes()[Shared]));
  const std::vector<std::string> before = GridGenes();
  // Set up before sharing, so that an error message is collected and shown as the reason for the
  // failure.
  TErrorBoxes boxes;
  GetParam().Share(*this);
  EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("\n").toStdString();
  ExpectFirstIsShared();
  // The rest of the grid stays as it was.
  const std::vector<std::string> after = GridGenes();
  // Starts at 1, since the first image is the one that is meant to change.
  for (std::size_t i = 1; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_THAT(Window->Label_GenerationNumber->toolTip().toStdString(),
              ::testing::HasSubstr("favourite \"Blue waves\" of Landscapes"));
  // It is said of that grid only.
  ClickView(0);
  Window->Button_NewGeneration->click();
  EXPECT_TRUE(Window->Label_GenerationNumber->toolTip().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ShareImageFrom,
    ::testing::Values(
        TShareCase{"OpenPng",
                   [](ShareImage& t) { t.Open(t.WriteFile("shared.png", t.SharedPng())); }},
        TShareCase{"OpenXml",
                   [](ShareImage& t) { t.Open(t.WriteFile("shared.xml", t.SharedGenes())); }},
        TShareCase{"PasteXmlText",
                   [](ShareImage& t) {
                     auto* data = new QMimeData;
                     data->setText(QString::fromStdString(t.SharedGenes()));
                     t.Paste(data);
                   }},
        TShareCase{"PastePngBytes",
                   [](ShareImage& t) {
                     auto* data = new QMimeData;
                     const std::string png = t.SharedPng();
                     // The size is passed along because PNG data contains zero bytes, at which a
                     // plain C string would end.
                     data->setData("image/png", QByteArray(png.data(), png.size()));
                     t.Paste(data);
                   }},
        TShareCase{"DropPng",
                   [](ShareImage& t) {
                     t.Drop(QString::fromStdString(t.WriteFile("shared.png", t.SharedPng())));
                   }},
        TShareCase{"PasteFileUrl",
                   [](ShareImage& t) {
                     auto* data = new QMimeData;
                     // The clipboard holds only the file's URL, not its contents, so the program
                     // has to read the file itself.
                     data->setUrls({QUrl::fromLocalFile(
                         QString::fromStdString(t.WriteFile("shared.png", t.SharedPng())))});
                     t.Paste(data);
                   }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ShareImage, CopyPutsThePictureWithItsGenesAndTheXmlOnTheClipboardAndPasteTakesItBack) {
  Window->activateWindow();
  // Key presses reach the window's shortcuts only while it is the active window.
  ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == Window.get(); }));
  // The focused view tells Copy which image to take.
  View(Shared).setFocus(Qt::TabFocusReason);
  // Emptied first, so the wait below can't be satisfied by a picture from an earlier copy.
  QApplication::clipboard()->clear();
  QTest::keyClick(Window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
  ASSERT_TRUE(
      WaitUntil([] { return QApplication::clipboard()->mimeData()->hasFormat("image/png"); }));
  // The clipboard owns this object and may drop it when its content changes, so everything is read
  // from it before the paste.
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasImage());
  EXPECT_TRUE(data->hasFormat("image/png"));
  // The text is the network XML, the picture the shared image's pixels.
  TGenotype fromText(&Window->Population());
  // Reads the text into a separate genotype, which leaves the grid untouched until the paste.
  ReadNetworkXml(data->text().toStdString(), "text", fromText);
  EXPECT_EQ(ExactGenesText(fromText), ExactGenesText(*Genotypes()[Shared]));
  const QImage image = qvariant_cast<QImage>(data->imageData());
  EXPECT_EQ(image.size(), QSize(View(Shared).Bitmap().Width(), View(Shared).Bitmap().Height()));

  TErrorBoxes boxes;
  // The clipboard now offers a picture and a text at once; pasting must still give exactly the
  // shared network, with no message.
  QTest::keyClick(Window->windowHandle(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join("\n").toStdString();
  ExpectFirstIsShared();
}

struct TRefusedCase {
  const char* Name;
  // Shares what should be refused; the message shown must contain Says.
  std::function<void(ShareImage&)> Share;
  // Part of the message that must appear: either the reason or the name of the file at fault.
  const char* Says;
};

class ShareImageRefuses : public ShareImage, public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(ShareImageRefuses, WithItsMessageAndChangesNothing) {
  const std::vector<std::string> before = GridGenes();
  // A copy of the pixels, so a later change to the view can't change what it is compared with.
  const TPixelBuffer firstPicture = View(0).Bitmap();
  TErrorBoxes boxes;
  GetParam().Share(*this);
  // Exactly one message: a refusal must neither pass in silence nor be reported twice.
  ASSERT_EQ(boxes.Texts.size(), 1);
  EXPECT_THAT(boxes.Texts[0].toStdString(), ::testing::HasSubstr(GetParam().Says));
  EXPECT_EQ(GridGenes(), before);
  EXPECT_TRUE(View(0).Bitmap() == firstPicture);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ShareImageRefuses,
    ::testing::Values(
        TRefusedCase{"PictureWithoutGenes",
                     [](ShareImage& t) {
                       // Encoded without the genes argument, unlike SharedPng, so this is an
                       // ordinary picture.
                       t.Open(t.WriteFile(
                           "plain.png", EncodeImage(t.View(1).Bitmap(), TImageFileFormat::ifPNG)));
                     },
                     "This picture holds no Visaro network"},
        TRefusedCase{"PastedPictureWithoutGenes",
                     [](ShareImage& t) {
                       auto* data = new QMimeData;
                       // The pixels are left unset, as only the absence of genes matters here.
                       data->setImageData(QImage(8, 8, QImage::Format_RGB32));
                       t.Paste(data);
                     },
                     "This picture holds no Visaro network"},
        TRefusedCase{"DamagedXml",
                     [](ShareImage& t) {
                       std::string xml = t.SharedGenes();
                       // Half of the text keeps a proper beginning but loses its end, so the
                       // damage shows only while reading on.
                       xml.resize(xml.size() / 2);
                       t.Open(t.WriteFile("damaged.xml", xml));
                     },
                     "damaged.xml"},
        TRefusedCase{"PastedFolder",
                     [](ShareImage& t) {
                       auto* data = new QMimeData;
                       // The temporary folder itself is pasted as if it were a file.
                       data->setUrls({QUrl::fromLocalFile(t.Folder.path())});
                       t.Paste(data);
                     },
                     "is a folder"},
        TRefusedCase{"DroppedFolder", [](ShareImage& t) { t.Drop(t.Folder.path()); },
                     "is a folder"},
        TRefusedCase{"DroppedPictureWithoutGenes",
                     [](ShareImage& t) {
                       t.Drop(QString::fromStdString(t.WriteFile(
                           "plain.png", EncodeImage(t.View(1).Bitmap(), TImageFileFormat::ifPNG))));
                     },
                     "This picture holds no Visaro network"},
        TRefusedCase{"HugeXml",
                     [](ShareImage& t) {
                       QFile huge(t.Folder.filePath("huge.xml"));
                       ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
                       // One byte above the limit. Resizing gives the file its length without the
                       // test building that much text, and the limit is widened to 64 bits before
                       // 1 is added.
                       ASSERT_TRUE(huge.resize(qint64{MaxPictureGenesBytes} + 1));
                       // Closed before the program opens it, so that the test no longer holds the
                       // file.
                       huge.close();
                       t.Open(huge.fileName().toStdString());
                     },
                     "huge.xml"},
        TRefusedCase{"MissingFile",
                     [](ShareImage& t) { t.Open(t.Folder.filePath("missing.png").toStdString()); },
                     "missing.png"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TQuestionCase {
  const char* Name;
  QMessageBox::StandardButton Answer;
  // Whether the network is expected to be taken in after this answer.
  bool Opens;
};

class ShareImageWithOtherInputs : public ShareImage,
                                  public ::testing::WithParamInterface<TQuestionCase> {};

TEST_P(ShareImageWithOtherInputs, AsksFirstAndSwitchesTheInputsOnlyWhenAllowed) {
  TRenderOptions other = Window->RenderOptions();
  // Only this one input differs from the window's, which is enough to make the program ask.
  other.UseColor = !other.UseColor;
  const bool useColorBefore = Window->cbUseColor->isChecked();
  // Worked out before the file is opened: accepting it replaces the grid, and the image at Shared
  // may then be another one. Going through the XML also gives the genotype as a reader of the file
  // gets it.
  const std::string expected = [&] {
    TGenotype genotype(&Window->Population());
    ReadNetworkXml(SharedGenes(other), "genes", genotype);
    return ExactGenesText(genotype);
  }();
  const std::string fileName = WriteFile("other.xml", SharedGenes(other));
  const std::vector<std::string> before = GridGenes();
  {
    TDialogScript script;
    script.Press(GetParam().Answer);
    Open(fileName);
    // One question and nothing else: a further box, such as an error message, would be counted
    // here as well.
    ASSERT_EQ(script.Seen.size(), 1);
    EXPECT_TRUE(script.Seen[0].contains("lose the generation")) << script.Seen[0].toStdString();
  }
  if (GetParam().Opens) {
    // The check box and the options used for drawing must both have switched, or the window would
    // show one setting and draw with another.
    EXPECT_NE(Window->cbUseColor->isChecked(), useColorBefore);
    EXPECT_EQ(Window->RenderOptions().UseColor, other.UseColor);
    EXPECT_EQ(ExactGenesText(*Genotypes()[0]), expected);
  } else {
    EXPECT_EQ(Window->cbUseColor->isChecked(), useColorBefore);
    // After Cancel the whole grid is compared, not just the first image, because accepting would
    // have cost the entire generation.
    EXPECT_EQ(GridGenes(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ShareImageWithOtherInputs,
                         ::testing::Values(TQuestionCase{"Ok", QMessageBox::Ok, true},
                                           TQuestionCase{"Cancel", QMessageBox::Cancel, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
