// The main window's grid: building it, restarting the population behind it,
// and drawing the images.
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QWheelEvent>
#include <cmath>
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
    shown->resize(ImageViewWidth, ImageViewHeight);
    shown->setToolTip("Click on this image to raise its fitness.");
    shown->SetPopupMenu(PopupMenu_Image);
    shown->ShowsClickBadge = true;
    // Tab reaches the grid, a click does not take the focus from the buttons.
    shown->setFocusPolicy(Qt::TabFocus);
    if (FHandCursorSet) shown->setCursor(Qt::PointingHandCursor);
    connect(shown, &TImageView::clicked, this, [this, shown] { Guarded([&] { Image32_Click(*shown); }); });
    connect(shown, &TImageView::doubleClicked, this, [this, shown] { Guarded([&] { Image32_Click(*shown); }); });
    connect(shown, &TImageView::mouseMoved, this, [this, shown] { Image32_MouseMove(*shown); });
    connect(shown, &TImageView::popupRequested, this, [this, shown] {
      Image32_MouseMove(*shown);
      FMenuImage = shown;
      ShowChosenImage();
    });
    shown->show();
    ImageViews.push_back(std::move(view));
  }
  PlaceViews();
  Panel_Images->repaint();
  ShowChosenImage();
}

TGridScroll TfrmVisaro::GridScroll() const {
  const int barExtent =
      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBar_ImagesVertical);
  return TGridScroll::Of(FGrid, Panel_Images->width(), Panel_Images->height(), barExtent);
}

void TfrmVisaro::PlaceViews() {
  const TGridScroll scroll = GridScroll();
  {
    // Set up before the views move, which a change of value would do first.
    const QSignalBlocker quietHorizontal(ScrollBar_ImagesHorizontal);
    const QSignalBlocker quietVertical(ScrollBar_ImagesVertical);
    ScrollBar_ImagesHorizontal->setRange(0, scroll.HorizontalRange);
    ScrollBar_ImagesHorizontal->setPageStep(std::max(1, scroll.ViewportWidth));
    ScrollBar_ImagesHorizontal->setGeometry(0, scroll.ViewportHeight, scroll.ViewportWidth,
                                            Panel_Images->height() - scroll.ViewportHeight);
    ScrollBar_ImagesHorizontal->setVisible(scroll.HorizontalBar);
    ScrollBar_ImagesVertical->setRange(0, scroll.VerticalRange);
    ScrollBar_ImagesVertical->setPageStep(std::max(1, scroll.ViewportHeight));
    ScrollBar_ImagesVertical->setGeometry(scroll.ViewportWidth, 0,
                                          Panel_Images->width() - scroll.ViewportWidth,
                                          scroll.ViewportHeight);
    ScrollBar_ImagesVertical->setVisible(scroll.VerticalBar);
  }
  const int left = ScrollBar_ImagesHorizontal->value();
  const int top = ScrollBar_ImagesVertical->value();
  for (int index = 0; index < static_cast<int>(ImageViews.size()); ++index) {
    const TGridPlace place = scroll.Grid.Place(index);
    ImageView(index).move(place.Left - left, place.Top - top);
  }
  // Above the views they scroll.
  ScrollBar_ImagesHorizontal->raise();
  ScrollBar_ImagesVertical->raise();
}

void TfrmVisaro::ScrollToView(const TImageView& view) {
  const int index = IndexOfView(view);
  if (index < 0) return;
  const TGridScroll scroll = GridScroll();
  const TGridPlace place = scroll.Grid.Place(index);
  // The view and its gaps come into sight, and the grid moves no further.
  const auto reveal = [](QScrollBar* bar, int start, int extent, int viewport) {
    const int first = start - ImageGridMargin;
    const int last = start + extent + ImageGridMargin;
    if (first < bar->value())
      bar->setValue(first);
    else if (last > bar->value() + viewport)
      bar->setValue(last - viewport);
  };
  reveal(ScrollBar_ImagesHorizontal, place.Left, ImageViewWidth, scroll.ViewportWidth);
  reveal(ScrollBar_ImagesVertical, place.Top, ImageViewHeight, scroll.ViewportHeight);
}

bool TfrmVisaro::ScrollImages(const QWheelEvent& event) {
  // Sideways with Alt, or when there is only the bar along the bottom.
  const bool sideways =
      (event.modifiers() & Qt::AltModifier) || !ScrollBar_ImagesVertical->isVisibleTo(Panel_Images);
  QScrollBar* bar = sideways ? ScrollBar_ImagesHorizontal : ScrollBar_ImagesVertical;
  if (!bar->isVisibleTo(Panel_Images)) return false;
  const QPoint delta = event.angleDelta();
  const int eighths = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
  // One notch of a wheel is 120 eighths of a degree.
  const double notches = eighths / 120.0;
  bar->setValue(bar->value() -
                static_cast<int>(
                    std::lround(notches * QApplication::wheelScrollLines() * bar->singleStep())));
  return true;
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
  // Where the user left off is written at every click, which a full disk stops.
  ShowHistoryProblem();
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

void TfrmVisaro::SaveImage(const TPixelBuffer& bitmap, const std::string& genes) {
  ExecuteSaveImageDialog(this, bitmap, genes);
}
