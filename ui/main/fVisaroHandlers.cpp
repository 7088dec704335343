// The main window's handlers: the evolution loop, the option boxes, the picks
// for zoom and God Mode, and the image pop-up menu.
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "fVisaro.h"
#include "fAddToFavorites.h"
#include "fFavorites.h"
#include "fAnimate.h"
#include "fGodMode.h"
#include "fZoomImage.h"

namespace {
// Sets a flag for the lifetime of the object, also when the work fails.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
};
}  // namespace

bool TfrmVisaro::RefuseWhileGenerationRuns(QCheckBox* toggledBox) {
  if (!FGenerationRunning) return false;
  if (toggledBox) {
    const QSignalBlocker blocker(toggledBox);
    toggledBox->setChecked(!toggledBox->isChecked());
  }
  return true;
}

void TfrmVisaro::Button_NewGenerationClick() {
  // The evaluation runs events after every genotype; a second press, a
  // restart or an option change in there would free the genotypes it walks.
  if (RefuseWhileGenerationRuns()) return;
  // The evaluation hands each view's clicks to its genotype and clears them.
  // A generation that fails leaves the population as it was, and so its
  // clicks too: pressing again tries the same generation once more.
  std::vector<int> clicks;
  for (const auto& view : ImageViews) clicks.push_back(view->Tag);
  try {
    TFlagScope running(FGenerationRunning);
    NEATPopulation->EvaluateGeneration();
    NEATPopulation->BreedNextGeneration();
  } catch (...) {
    if (clicks.size() == ImageViews.size())
      for (std::size_t i = 0; i < clicks.size(); ++i)
        ImageViews[i]->Tag = std::max(ImageViews[i]->Tag, clicks[i]);
    throw;
  }
  RedrawAllImages();
}

void TfrmVisaro::Button_RestartClick() {
  if (RefuseWhileGenerationRuns()) return;
  Restart(true);
  Button_NewGeneration->setFocus();
}

void TfrmVisaro::cbUseColorClick() {
  if (RefuseWhileGenerationRuns(cbUseColor)) return;
  Restart(true);
}

void TfrmVisaro::cbCoordsClick() {
  auto* toggledBox = qobject_cast<QCheckBox*>(sender());
  if (RefuseWhileGenerationRuns(toggledBox)) return;
  // The box repaints before the restart, which takes a moment.
  QCoreApplication::processEvents();
  Restart(!FavoritesOpen);
}

void TfrmVisaro::SetCursors(Qt::CursorShape cursor) {
  const bool hand = cursor == Qt::PointingHandCursor;
  // The program-wide cursor is Qt's override cursor; the hand sits on it at
  // most once, below any busy cursor, which never outlives its operation.
  if (hand && !FHandCursorSet) QApplication::setOverrideCursor(cursor);
  if (!hand && FHandCursorSet) QApplication::restoreOverrideCursor();
  FHandCursorSet = hand;
  QList<QWidget*> widgets{this, Panel_Images, Shape1};
  for (const auto& view : ImageViews) widgets.append(view.get());
  for (QWidget* widget : widgets) {
    if (hand)
      widget->setCursor(cursor);
    else
      widget->unsetCursor();
  }
}

void TfrmVisaro::Button_ZoomClick() {
  GodModeArmed = false;
  ZoomArmed = true;
  SetCursors(Qt::PointingHandCursor);
  Button_NewGeneration->setFocus();
}

void TfrmVisaro::Button_GodModeClick() {
  GodModeArmed = true;
  ZoomArmed = false;
  SetCursors(Qt::PointingHandCursor);
  Button_NewGeneration->setFocus();
}

void TfrmVisaro::Button_FavoritesClick() {
  // A favourite may switch the inputs, which restarts the population.
  if (RefuseWhileGenerationRuns()) return;
  Button_NewGeneration->setFocus();
  TfrmFavorites favorites(*this);
  // An input change rebuilds the population without drawing it while the
  // browser is open; the browser draws when it is done.
  TFlagScope open(FavoritesOpen);
  favorites.exec();
}

void TfrmVisaro::FormKeyPress(QKeyEvent& /*event*/) {
  ZoomArmed = false;
  GodModeArmed = false;
  SetCursors(Qt::ArrowCursor);
}

void TfrmVisaro::Image32_Click(TImageView& view) {
  if (GodModeArmed) {
    GodModeArmed = false;
    SetCursors(Qt::ArrowCursor);
    HoveredImage = &view;
    OpenGodMode();
  } else if (ZoomArmed) {
    ZoomArmed = false;
    SetCursors(Qt::ArrowCursor);
    HoveredImage = &view;
    OpenZoom();
  } else {
    ++view.Tag;
  }
}

void TfrmVisaro::Image32_MouseMove(TImageView& view) { HoveredImage = &view; }

double TfrmVisaro::NEATPopulationCalculateFitness(TNEATPopulation& population, TGenotype& genotype) {
  TImageView& view = ImageView(population.CurrentGenotypeIndex);
  const double fitness = view.Tag;
  genotype.Fitness = fitness;
  view.Tag = 0;
  return fitness;
}

void TfrmVisaro::RaiseFitness1Click() {
  if (HoveredImage) ++HoveredImage->Tag;
}

void TfrmVisaro::LowerFitness1Click() {
  if (HoveredImage && HoveredImage->Tag > 0) --HoveredImage->Tag;
}

void TfrmVisaro::SaveGenotype1Click() {
  if (!HoveredImage) return;
  TfrmAddToFavorites dialog(*this);
  dialog.Execute(GenotypeOfView(*HoveredImage));
}

void TfrmVisaro::SaveImage1Click() {
  if (HoveredImage) SaveImage(HoveredImage->Bitmap());
}

void TfrmVisaro::ZoomImage1Click() { OpenZoom(); }

void TfrmVisaro::GodMode1Click() { OpenGodMode(); }

void TfrmVisaro::OpenZoom() {
  if (!HoveredImage) return;
  TfrmZoomImage::ShowZoom(GenotypeOfView(*HoveredImage), NoiseGenerator, [this] { return RenderOptions(); });
}

void TfrmVisaro::OpenGodMode() {
  if (!HoveredImage) return;
  QPointer<TImageView> view = HoveredImage;
  TGenotype& genotype = GenotypeOfView(*view);
  {
    TfrmGodMode godMode(this, NoiseGenerator, [this] { return RenderOptions(); });
    godMode.EditGenotype(genotype);
  }
  // The grid shows the edited weights at once. A view that went away while
  // the window was open has nothing to show them in.
  if (!view) return;
  RenderGenotype(genotype, view->Bitmap(), 1);
  view->RepaintNow();
}

// The image's animations: a sweep of its first link, a flow when the images
// have Perlin noise, and a morph into the image with the most clicks so far
// (the next one when nobody clicked).
void TfrmVisaro::Animate1Click() {
  if (!HoveredImage) return;
  std::vector<int> clicks;
  int image = -1;
  for (std::size_t i = 0; i < ImageViews.size(); ++i) {
    clicks.push_back(ImageViews[i]->Tag);
    if (ImageViews[i].get() == HoveredImage) image = static_cast<int>(i);
  }
  const int partner = MorphPartner(clicks, image);
  TAnimationSubject subject;
  subject.First = &GenotypeOfView(*HoveredImage);
  if (partner >= 0) {
    subject.Second = &GenotypeOfView(ImageView(partner));
    subject.Kind = akMorph;
  }
  ShowAnimateWindow(this, NoiseGenerator, RenderOptions(), subject);
}
