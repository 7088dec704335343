// The main window's grid: building it, restarting the population behind it,
// and drawing the images.
#include <QCheckBox>
#include <QFrame>

#include "fVisaro.h"
#include "fZoomImage.h"
#include "uGuard.h"
#include "uImageEvolution.h"

TRenderOptions TfrmVisaro::OptionBoxes() const {
  TRenderOptions options;
  options.UseColor = cbUseColor->isChecked();
  options.Coords = cbCoords->isChecked();
  options.PerlinNoise = cbPerlinNoise->isChecked();
  options.ModifyPerlin = cbModifyPerlin->isChecked();
  return options;
}

TImageView& TfrmVisaro::ImageView(int index) const {
  if (index < 0 || index >= static_cast<int>(ImageViews.size())) RaiseListIndexError(index);
  return *ImageViews[static_cast<std::size_t>(index)];
}

TGenotype& TfrmVisaro::GenotypeOfView(const TImageView& view) const {
  const int index = IndexOfView(view);
  if (index < 0) throw EListError("The image is not in the grid");
  return FModel->Genotype(index);
}

void TfrmVisaro::BuildViews() {
  const TImageGrid grid = TImageGrid::ForPanel(Panel_Images->width(), Panel_Images->height());
  FGrid = grid;
  HoveredImage = nullptr;
  ImageViews.clear();
  for (int index = 0; index < grid.Count(); ++index) {
    auto view = std::make_unique<TImageView>(Panel_Images);
    TImageView* shown = view.get();
    shown->setObjectName(QString("Image32_%1").arg(index));
    const TGridPlace place = grid.Place(index);
    shown->setGeometry(place.Left, place.Top, ImageViewWidth, ImageViewHeight);
    shown->setToolTip("Click on this image to raise its fitness.");
    shown->SetPopupMenu(PopupMenu_Image);
    shown->ShowsClickBadge = true;
    // Tab reaches the grid, a click does not take the focus from the buttons.
    shown->setFocusPolicy(Qt::TabFocus);
    if (FHandCursorSet) shown->setCursor(Qt::PointingHandCursor);
    connect(shown, &TImageView::clicked, this, [this, shown] { Guarded([&] { Image32_Click(*shown); }); });
    connect(shown, &TImageView::doubleClicked, this, [this, shown] { Guarded([&] { Image32_Click(*shown); }); });
    connect(shown, &TImageView::mouseMoved, this, [this, shown] { Image32_MouseMove(*shown); });
    connect(shown, &TImageView::popupRequested, this, [this, shown] { Image32_MouseMove(*shown); });
    shown->show();
    ImageViews.push_back(std::move(view));
  }
  Panel_Images->repaint();
}

void TfrmVisaro::RebuildGrid() {
  BuildViews();
  FModel->SetRenderOptions(OptionBoxes());
  FModel->Rebuild(FGrid.Count());
}

void TfrmVisaro::Restart(bool redraw) {
  BuildViews();
  FModel->SetRenderOptions(OptionBoxes());
  FModel->Restart(FGrid.Count());
  if (redraw) RedrawAllImages();
}

void TfrmVisaro::ShowClicks(int image) {
  TImageView& view = ImageView(image);
  view.Tag = FModel->Clicks(image);
  view.update();
}

void TfrmVisaro::RedrawAllImages() {
  TBusyCursor busy;
  const TGenotypeList& genotypes = *Population().Genotypes;
  // The coarse pass costs a sixteenth of the full one, so every image is on
  // screen before any is drawn in full.
  for (int i = 0; i < static_cast<int>(ImageViews.size()); ++i) {
    TImageView& view = ImageView(i);
    view.Bitmap().SetSize(view.width(), view.height());
    view.Bitmap().Clear(0);
    RenderGenotype(*genotypes[i], view.Bitmap(), 4);
    view.RepaintNow();
  }
  for (int i = 0; i < static_cast<int>(ImageViews.size()); ++i) {
    TImageView& view = ImageView(i);
    RenderGenotype(*genotypes[i], view.Bitmap(), 1);
    view.RepaintNow();
  }
}

void TfrmVisaro::RenderGenotype(TGenotype& genotype, TPixelBuffer& bitmap, int step) {
  FModel->Render(genotype, bitmap, step);
}

void TfrmVisaro::RenderGenotypeToView(TGenotype& genotype, TImageView& view, int step) {
  TBusyCursor busy;
  view.Bitmap().SetSize(view.width(), view.height());
  view.Bitmap().Clear(0);
  RenderGenotype(genotype, view.Bitmap(), step);
}

void TfrmVisaro::SaveImage(const TPixelBuffer& bitmap) { ExecuteSaveImageDialog(this, bitmap); }
