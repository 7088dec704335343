// Export Image… from the image pop-up menu and the zoom window's menu opens
// the dialog on that image, and its export is the picture of that image
// with the main window's options.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "fExportImage.h"
#include "fZoomImage.h"
#include "uGuiTestSupport.h"
#include "uImageExport.h"
#include "uMainWindowFixture.h"

namespace {

class ExportImageMenu : public MainWindowFixture {
 protected:
  QTemporaryDir Folder;

  // Answers the next export dialog with a small custom size and Name.
  void AnswerWithSmallPicture(const QString& name) {
    AnswerModal<TfrmExportImage>([name](TfrmExportImage& dialog) {
      dialog.cbSize->setCurrentIndex(dialog.cbSize->count() - 1);  // Custom
      dialog.seWidth->setValue(48);
      dialog.seHeight->setValue(32);
      dialog.cbFormat->setCurrentIndex(dialog.cbFormat->findText("BMP"));
      QTest::keyClicks(dialog.edFileName, name);
      QTest::mouseClick(dialog.Button_Export, Qt::LeftButton);
    });
  }

  // The BMP bytes the view's genotype gives at 48 x 32 with the window's options.
  std::vector<char> Expected(int viewIndex) {
    TImageExportSettings settings;
    settings.Width = 48;
    settings.Height = 32;
    settings.Format = TImageFileFormat::ifBMP;
    const std::string path = Folder.filePath("expected.bmp").toStdString();
    auto copy = Genotypes()[viewIndex]->Clone();
    copy->PreparePhenotype();
    ExportImage(*copy, Window->Noise(), Window->RenderOptions(), settings, path);
    return Bytes(path);
  }

  static std::vector<char> Bytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
  }
};

TEST_F(ExportImageMenu, ThePopUpMenuExportsTheImageUnderThePointer) {
  Click(Window->cbUseColor);
  QSignalSpy ended(&TfrmExports::Instance(), &TfrmExports::ExportEnded);
  const QString name = Folder.filePath("menu.bmp");
  AnswerWithSmallPicture(name);
  QAction* item = Window->PopupMenu_Image->findChild<QAction*>("ExportImage1");
  ASSERT_NE(item, nullptr);
  ChooseFromContextMenu(&View(5), item);
  ASSERT_TRUE(WaitForSignal(ended));
  EXPECT_EQ(Bytes(name.toStdString()), Expected(5));
}

TEST_F(ExportImageMenu, TheZoomWindowExportsItsImage) {
  TfrmZoomImage* zoom =
      TfrmZoomImage::ShowZoom(*Genotypes()[2], Window->Noise(), Window->RenderOptions());
  QSignalSpy ended(&TfrmExports::Instance(), &TfrmExports::ExportEnded);
  const QString name = Folder.filePath("zoom.bmp");
  AnswerWithSmallPicture(name);
  QAction* item = zoom->PopupMenu_Zoomed->findChild<QAction*>("ExportImage1");
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_TRUE(WaitForSignal(ended));
  EXPECT_EQ(Bytes(name.toStdString()), Expected(2));
  zoom->close();
}

}  // namespace
