// The favourites browser: the collections of the favourites store and their
// images, a preview of the selected image, and the commands that rename,
// delete and move entries and put a favourite back into the main window's
// population.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "uFavoritesStore.h"
#include "uNeatClasses.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class TImageView;
class TfrmVisaro;
class TfrmZoomImage;

// The format a dragged entry of the image list carries. Drops of anything
// else are refused.
inline constexpr const char* FavoriteEntryMimeType = "application/x-visaro-favorite-entry";

class TfrmFavorites : public QDialog {
  Q_OBJECT

 public:
  // Opens the store; one that cannot be read is reported, and the window
  // then shows an empty store without touching the file.
  explicit TfrmFavorites(TfrmVisaro& mainWindow);
  ~TfrmFavorites() override;

  QLabel* Label3;
  QFrame* Shape1;
  TImageView* Image;
  QLabel* Label1;
  QTreeWidget* lvCollections;
  QLabel* Label2;
  QTreeWidget* lvImages;
  QPushButton* Button_EvolveImage;
  QMenu* PopupMenu_Image;
  QAction* RenameImage1;
  QAction* DeleteImage1;
  QAction* EvolveImage1;
  QAction* SaveImage1;
  QAction* ZoomImage1;
  QAction* BixsGodMode1;
  QMenu* PopupMenu_Collections;
  QAction* Addcollection1;
  QAction* DeleteCollection1;
  QAction* RenameCollection1;

  TFavoritesStore Document;
  // Belongs to the main window's population; every preview is read into it.
  std::unique_ptr<TGenotype> PreviewGenotype;
  // The main window's input options were switched to match a favourite and
  // its images have not been redrawn since.
  bool InputsChanged = false;

  // The element of the selected item, or none.
  TXmlNode SelectedCollection() const;
  TXmlNode SelectedImage() const;

  void FillCollectionList();
  void FillImageList();
  // Reads the selected entry into the genotype Target gives, after bringing
  // the main window's input options in line with the entry (asking first,
  // unless they were switched before). Target is asked after the switch,
  // which may have replaced the population. Returns whether it loaded; an
  // entry that cannot be read throws before anything changes.
  bool LoadSelectedGenotype(const std::function<TGenotype&()>& target);

  // Handlers.
  void lvCollectionsSelectItem();
  void lvImagesSelectItem();
  // Point is in the coordinates of the collection list's viewport.
  bool lvCollectionsDragOver(QPoint point) const;
  void lvCollectionsDragDrop(QPoint point);
  void Button_EvolveImageClick();
  void RenameImage1Click();
  void DeleteImage1Click();
  void EvolveImage1Click();
  void SaveImage1Click();
  void ZoomImage1Click();
  void BixsGodMode1Click();
  void Addcollection1Click();
  void DeleteCollection1Click();
  void RenameCollection1Click();
  void FormClose();

  // Every way of closing the window runs FormClose first.
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TfrmVisaro& FMainWindow;
  // A favourite has been read into PreviewGenotype and drawn.
  bool FPreviewLoaded = false;
  std::vector<QPointer<TfrmZoomImage>> FZoomWindows;

  void CreateControls();
  void CreateListViews();
  void CreateImageMenu();
  void CreateCollectionMenu();
  void OpenStore();
  // Saves the store; a file found unreadable at opening is kept under
  // another name, which the user is told.
  void SaveStore();
  void RenderPreview();
  bool ConfirmDelete();
  template <class Sender, class Signal>
  void Wire(Sender* sender, Signal signal, void (TfrmFavorites::*handler)());
};
