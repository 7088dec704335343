// "Animate…" in an image's pop-up menu: the Animate window opens on a
// morph from that image into the image with the most clicks, whose first
// frame is the grid's image itself.
#include <QComboBox>
#include <QMenu>

#include "fAnimate.h"
#include "uGuiTestSupport.h"
#include "uImageView.h"
#include "uMainWindowFixture.h"

namespace {

using AnimateMenu = MainWindowFixture;

TEST_F(AnimateMenu, OpensAMorphIntoTheMostClickedImageStartingAtThisOne) {
  ClickView(5, 3);
  ClickView(7, 1);
  QStringList kinds;
  QString kind;
  bool firstFrameIsTheImage = false;
  AnswerModal<TfrmAnimate>([&](TfrmAnimate& window) {
    auto* kindBox = window.findChild<QComboBox*>("cbKind");
    for (int i = 0; i < kindBox->count(); ++i) kinds << kindBox->itemText(i);
    kind = kindBox->currentText();
    // Choosing the kind again draws its first frame at once.
    kindBox->setCurrentIndex(0);
    kindBox->setCurrentIndex(kindBox->findText("Morph"));
    firstFrameIsTheImage =
        window.findChild<TImageView*>("Image_Preview")->Bitmap() == View(2).Bitmap();
    window.reject();
  });
  ChooseFromContextMenu(&View(2), Window->Animate1);
  EXPECT_EQ(kinds, QStringList({"Weight sweep", "Morph"})) << "no flow without Perlin noise";
  EXPECT_EQ(kind, "Morph");
  EXPECT_TRUE(firstFrameIsTheImage);
  EXPECT_EQ(View(5).Tag, 3) << "opening the window changes no click count";
}

}  // namespace
