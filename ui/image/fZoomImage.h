// The zoom window: one genotype's image, large, at the size of the window's
// view or at a fixed resolution, and the save dialog every image window uses.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <memory>
#include <string>

#include "Noise.h"
#include "uImageView.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"
#include "uZoomResolution.h"

class QAction;
class QFrame;
class QMenu;
class QPushButton;
class QScrollArea;

// Where a new zoom window's frame goes: beside the main window's frame (to
// its right, or to its left where the right has no room), each window open
// already moving it one step down and right, and always on the screen.
QPoint ZoomWindowPlace(const QRect& mainFrame, const QSize& zoomFrame, const QRect& screen, int openWindows);

class TfrmZoomImage : public QWidget {
  Q_OBJECT

 public:
  // Opens a new window on a copy of Genotype, so that later changes to the
  // genotype do not reach it; the window deletes itself when closed. The
  // options are kept too: the opener may change its own later.
  // The window every zoom window belongs to (the main window), so that they
  // go when the program does and open beside it; none makes them windows of
  // their own.
  static void SetOwner(QWidget* owner);
  static TfrmZoomImage* ShowZoom(const TGenotype& genotype, const TNoise& noise,
                                 const TRenderOptions& renderOptions);

  QFrame* Panel1;
  QFrame* Shape1;
  QScrollArea* ScrollBox1;
  TImageView* Image;
  QPushButton* Button_Redraw;
  QMenu* PopupMenu_Zoomed;
  QMenu* SetResolution1;
  QAction* SaveImage1;

  const TGenotype& ZoomGenotype() const { return *FZoomGenotype; }

  // Handlers.
  void Button_RedrawClick();
  void SetResolution_Click(QAction& item);
  void SaveImage1Click();

 private:
  TfrmZoomImage(QWidget* parent, const TGenotype& genotype, const TNoise& noise,
                const TRenderOptions& renderOptions);

  std::unique_ptr<TGenotype> FZoomGenotype;
  const TNoise& FNoise;
  const TRenderOptions FRenderOptions;

  void CreateControls();
  void CreatePopupMenu();
  void PlaceBesideMainWindow();
  void RenderZoom(int step);
  // The coarse pass goes to the screen before the full pass starts.
  void RenderCoarseThenFull();
};

// Asks for a file name (JPEG, BMP or PNG, by the typed extension) and writes
// the buffer there, with the genes (store/uPictureGenes.h's network XML; empty
// for none) in a JPEG or PNG; a cancelled dialog writes nothing. The dialog
// leaves the current folder alone and does not ask before overwriting.
void ExecuteSaveImageDialog(QWidget* parent, const TPixelBuffer& bitmap, const std::string& genes);
