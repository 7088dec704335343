// The main window's handlers: the evolution loop, the option boxes, the picks
// for zoom and God Mode, and the image pop-up menu.
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QMessageBox>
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
#include "uFavoritesStore.h"
#include "uPictureGenes.h"
#include "uRaiseWindow.h"

namespace {
const char* const NoteText =
    "NOTE: Click on one or more images that you like, then click \"New Generation\". RIGHT click "
    "for zoom et al.";

QString AboutText() {
  return QStringLiteral(
             "<p><b>Visaro</b> %1</p>"
             "<p>Interactive evolution of abstract images: small neural networks, bred with NEAT from "
             "the images you click.</p>"
             "<p>Licensed under the GNU General Public License, version 3 or later (GPL-3.0-or-later).</p>"
             "<p>Favourites: %2</p>")
      .arg(QStringLiteral(VISARO_VERSION), QString::fromStdString(FavoritesStorePath()).toHtmlEscaped());
}

}  // namespace

bool TfrmVisaro::RefuseWhileGenerationRuns(QCheckBox* toggledBox) {
  if (!GenerationRunning()) return false;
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
  // A generation that fails leaves the population and its clicks as they
  // were: pressing again tries the same generation once more.
  FModel->NewGeneration();
  RedrawAllImages();
}

// The user's restarts, and the option boxes', can be undone by Back.
void TfrmVisaro::Button_RestartClick() {
  if (RefuseWhileGenerationRuns()) return;
  const TImageEvolutionModel::TRestartsAsOne undoable(*FModel);
  Restart(true);
  Button_NewGeneration->setFocus();
}

void TfrmVisaro::cbUseColorClick() {
  if (RefuseWhileGenerationRuns(cbUseColor)) return;
  const TImageEvolutionModel::TRestartsAsOne undoable(*FModel);
  Restart(!FavoritesOpen);
}

void TfrmVisaro::cbCoordsClick() {
  auto* toggledBox = qobject_cast<QCheckBox*>(sender());
  if (RefuseWhileGenerationRuns(toggledBox)) return;
  const TImageEvolutionModel::TRestartsAsOne undoable(*FModel);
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

void TfrmVisaro::ShowPickState() {
  SetCursors(ZoomArmed || GodModeArmed ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (ZoomArmed)
    Label1->setText("Zoom: click the image to open in a zoom window; any key cancels.");
  else if (GodModeArmed)
    Label1->setText("God Mode: click the image to edit its weights; any key cancels.");
  else
    Label1->setText(NoteText);
}

void TfrmVisaro::Button_ZoomClick() {
  GodModeArmed = false;
  ZoomArmed = true;
  ShowPickState();
  Button_NewGeneration->setFocus();
}

void TfrmVisaro::Button_GodModeClick() {
  GodModeArmed = true;
  ZoomArmed = false;
  ShowPickState();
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
  // However many favourites switched the boxes, Back goes to the grid the
  // browser opened on: the grids in between were never shown.
  const TImageEvolutionModel::TRestartsAsOne undoable(*FModel);
  favorites.exec();
}

void TfrmVisaro::FormKeyPress(QKeyEvent& /*event*/) {
  ZoomArmed = false;
  GodModeArmed = false;
  ShowPickState();
}

void TfrmVisaro::Image32_Click(TImageView& view) {
  if (GodModeArmed) {
    GodModeArmed = false;
    ShowPickState();
    HoveredImage = &view;
    OpenGodMode();
  } else if (ZoomArmed) {
    ZoomArmed = false;
    ShowPickState();
    HoveredImage = &view;
    OpenZoom();
  } else {
    FModel->AddClick(IndexOfView(view));
  }
}

void TfrmVisaro::Image32_MouseMove(TImageView& view) { HoveredImage = &view; }

double TfrmVisaro::NEATPopulationCalculateFitness(TNEATPopulation& population, TGenotype& genotype) {
  return FModel->CalculateFitness(population, genotype);
}

void TfrmVisaro::RaiseFitness1Click() {
  if (HoveredImage) FModel->AddClick(IndexOfView(*HoveredImage));
}

void TfrmVisaro::LowerFitness1Click() {
  if (HoveredImage) FModel->RemoveClick(IndexOfView(*HoveredImage));
}

void TfrmVisaro::ClearClicks1Click() { FModel->ClearClicks(); }

void TfrmVisaro::Button_FitnessMonitorClick() {
  auto* monitor = dynamic_cast<QWidget*>(Population().FitnessMonitor);
  if (monitor) RaiseWindow(*monitor);
}

void TfrmVisaro::About1Click() {
  QMessageBox box(QMessageBox::Information, "About Visaro", AboutText(), QMessageBox::Ok, this);
  box.setObjectName("AboutBox");
  box.exec();
}

int TfrmVisaro::IndexOfView(const TImageView& view) const {
  for (std::size_t i = 0; i < ImageViews.size(); ++i)
    if (ImageViews[i].get() == &view) return static_cast<int>(i);
  return -1;
}

bool TfrmVisaro::ImageKeyPress(TImageView& view, const QKeyEvent& event) {
  const int index = IndexOfView(view);
  if (index < 0) return false;
  const auto moveFocus = [&](int columnSteps, int rowSteps) {
    TImageView& next = ImageView(FGrid.Neighbour(index, columnSteps, rowSteps));
    next.setFocus(Qt::TabFocusReason);
    ScrollToView(next);
  };
  const bool shiftF10 = event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier;
  switch (event.key()) {
    case Qt::Key_Left: moveFocus(-1, 0); return true;
    case Qt::Key_Right: moveFocus(1, 0); return true;
    case Qt::Key_Up: moveFocus(0, -1); return true;
    case Qt::Key_Down: moveFocus(0, 1); return true;
    case Qt::Key_Space: FModel->AddClick(index); return true;
    case Qt::Key_Backspace: FModel->RemoveClick(index); return true;
    case Qt::Key_Menu: view.OpenPopupMenu(view.mapToGlobal(view.rect().center())); return true;
    default: break;
  }
  if (shiftF10) view.OpenPopupMenu(view.mapToGlobal(view.rect().center()));
  return shiftF10;
}

void TfrmVisaro::SaveGenotype1Click() {
  if (!HoveredImage) return;
  TfrmAddToFavorites dialog(*this);
  dialog.Execute(GenotypeOfView(*HoveredImage), RenderOptions());
}

void TfrmVisaro::SaveImage1Click() {
  if (HoveredImage) SaveImageOf(*HoveredImage);
}

void TfrmVisaro::SaveImageOf(const TImageView& view) {
  const TGenotype& genotype = GenotypeOfView(view);
  SaveImage(view.Bitmap(), NetworkXml(genotype, PictureOptionsOf(genotype, RenderOptions())));
}

void TfrmVisaro::ZoomImage1Click() { OpenZoom(); }

void TfrmVisaro::GodMode1Click() { OpenGodMode(); }

void TfrmVisaro::OpenZoom() {
  if (!HoveredImage) return;
  TfrmZoomImage::ShowZoom(GenotypeOfView(*HoveredImage), Noise(), RenderOptions());
}

void TfrmVisaro::OpenGodMode() {
  if (!HoveredImage) return;
  QPointer<TImageView> view = HoveredImage;
  TGenotype& genotype = GenotypeOfView(*view);
  const std::string genes = TPackedGenotypes::Raw({&genotype});
  {
    TfrmGodMode godMode(this, Noise(), RenderOptions());
    godMode.EditGenotype(genotype);
  }
  // The grid shows the edited weights at once. A view that went away while
  // the window was open has nothing to show them in.
  if (!view) return;
  if (TPackedGenotypes::Raw({&genotype}) != genes) FModel->GenotypesEdited();
  RenderGenotype(genotype, view->Bitmap(), 1);
  // Every pixel is drawn again at the buffer's size: the picture is whole,
  // and a redraw that finds these genes need not draw it once more.
  if (const auto key = TPictureKey::Of(genotype, RenderOptions(), view->Bitmap().Width(),
                                       view->Bitmap().Height()))
    view->PictureDrawn(*key);
  view->RepaintNow();
}

// The image's animations: a sweep of its first link, a flow when the images
// have Perlin noise, and a morph into the image with the most clicks so far
// (the next one when nobody clicked).
void TfrmVisaro::Animate1Click() {
  if (HoveredImage) AnimateImage(*HoveredImage);
}

void TfrmVisaro::AnimateImage(const TImageView& view) {
  std::vector<int> clicks;
  for (int i = 0; i < FModel->ImageCount(); ++i) clicks.push_back(FModel->Clicks(i));
  const int partner = MorphPartner(clicks, IndexOfView(view));
  TAnimationSubject subject;
  subject.First = &GenotypeOfView(view);
  if (partner >= 0) {
    subject.Second = &GenotypeOfView(ImageView(partner));
    subject.Kind = akMorph;
  }
  ShowAnimateWindow(this, Noise(), RenderOptions(), subject);
}
