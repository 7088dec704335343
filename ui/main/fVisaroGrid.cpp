// The main window's grid: building it, restarting the population behind it,
// and drawing the images.
#include <QCheckBox>
#include <QFrame>
#include <optional>
#include <vector>

#include "fVisaro.h"
#include "fZoomImage.h"
#include "uGuard.h"
#include "uImageEvolution.h"
#include "uShownPicture.h"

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

void TfrmVisaro::SwitchInputs(const TRenderOptions& options) {
  // In this order, as the favourites browser always switched them.
  cbUseColor->setChecked(options.UseColor);
  cbCoords->setChecked(options.Coords);
  cbPerlinNoise->setChecked(options.PerlinNoise);
}

void TfrmVisaro::ShowClicks(int image) {
  TImageView& view = ImageView(image);
  view.Tag = FModel->Clicks(image);
  view.update();
}

void TfrmVisaro::RedrawAllImages() {
  TBusyCursor busy;
  const TGenotypeList& genotypes = *Population().Genotypes;
  const int count = static_cast<int>(ImageViews.size());
  // A view that shows its genotype's picture in full already keeps it: a
  // locked image neither flickers through the coarse pass nor costs a
  // render. The keys come from the genes as they are before any drawing.
  std::vector<std::optional<TPictureKey>> keys;
  std::vector<bool> kept;
  for (int i = 0; i < count; ++i) {
    const TImageView& view = ImageView(i);
    keys.push_back(TPictureKey::Of(*genotypes[i], RenderOptions(), view.width(), view.height()));
    kept.push_back(keys.back() && view.ShowsPicture(*keys.back()));
  }
  // The coarse pass costs a sixteenth of the full one, so every image is on
  // screen before any is drawn in full.
  for (int i = 0; i < count; ++i) {
    TImageView& view = ImageView(i);
    if (kept[static_cast<std::size_t>(i)]) {
      // Where its render would have begun: the genotype ends as that render
      // leaves it, and a network that cannot run fails here as it would there.
      LeaveAsRendered(*genotypes[i], view.width(), view.height(), 1, Noise(), RenderOptions());
      continue;
    }
    view.BeginPicture();
    RenderGenotype(*genotypes[i], view.Bitmap(), 4);
    view.RepaintNow();
  }
  for (int i = 0; i < count; ++i) {
    if (kept[static_cast<std::size_t>(i)]) continue;
    TImageView& view = ImageView(i);
    RenderGenotype(*genotypes[i], view.Bitmap(), 1);
    if (const auto& key = keys[static_cast<std::size_t>(i)]) view.PictureDrawn(*key);
    view.RepaintNow();
  }
}

void TfrmVisaro::RenderGenotype(TGenotype& genotype, TPixelBuffer& bitmap, int step) {
  FModel->Render(genotype, bitmap, step);
}

void TfrmVisaro::RenderGenotypeToView(TGenotype& genotype, TImageView& view, int step) {
  TBusyCursor busy;
  view.BeginPicture();
  RenderGenotype(genotype, view.Bitmap(), step);
}

void TfrmVisaro::SaveImage(const TPixelBuffer& bitmap) { ExecuteSaveImageDialog(this, bitmap); }
