// The favourites browser: the collections of the favourites store and their
// images, a preview of the selected image, and the commands that rename,
// delete and move entries and put a favourite back into the main window's
// population.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "uFavoritesHost.h"
#include "uFavoritesStore.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class TImageView;
class TfrmZoomImage;

// The format a dragged entry of the image list carries. Drops of anything
// else are refused.
inline constexpr const char* FavoriteEntryMimeType = "application/x-visaro-favorite-entry";

// Asks, over Parent, whether a network with other inputs than the window's
// may replace the population shown (the box "SwitchInputsWarning"); true for OK.
bool AgreeToSwitchInputs(QWidget* parent);

class TfrmFavorites : public QDialog {
  Q_OBJECT

 public:
  // Opens the store; one that cannot be read is reported with what becomes
  // of it, and the window then shows an empty store. The file stays as it
  // is until the first change is saved.
  explicit TfrmFavorites(TFavoritesHost& host);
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

  // Lists the collections and selects Selected, or the first one when
  // Selected is none or not listed.
  void FillCollectionList(TXmlNode selected = TXmlNode());
  void FillImageList();
  // Reads the selected entry into the genotype Target gives, after bringing
  // the main window's input options (Use Color, Coords, Perlin Noise) in
  // line with the entry, asking first unless they were switched before.
  // Target is asked after the switch, which may have replaced the
  // population. Returns the entry it loaded. When the user declines, nothing
  // is loaded and the selection goes back to the previewed entry. An entry
  // that cannot be read throws before anything changes.
  std::optional<TFavoriteEntry> LoadSelectedGenotype(const std::function<TGenotype&()>& target);
  // The options the entry's image is drawn with: its own inputs and colour,
  // and the main window's other options.
  TRenderOptions EntryRenderOptions(const TFavoriteEntry& entry) const;
  // The options of the previewed favourite; the zoom and God Mode windows
  // opened from here draw with them.
  const TRenderOptions& PreviewOptions() const { return FPreviewOptions; }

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
  TFavoritesHost& FHost;
  // A favourite has been read into PreviewGenotype and drawn.
  bool FPreviewLoaded = false;
  TRenderOptions FPreviewOptions;
  // The stored entry the preview shows, while it is still in the store.
  TXmlNode FPreviewedEntry;
  std::vector<QPointer<TfrmZoomImage>> FZoomWindows;

  // What the lists select: a collection and one of its entries, or none.
  struct TShown {
    TXmlNode Collection;
    TXmlNode Entry;
  };
  // Makes a change to the store as the file holds it at that moment (another
  // instance of the program may have written it since it was shown), saves
  // it (a file found unreadable at opening is kept under another name, which
  // the user is told) and shows the store again, selecting what Change
  // returns. Change is given
  // the selection as the document holds it then (none where it has gone);
  // it finds what it changes through places taken before. When the file
  // was read anew and the change could not be made, the lists show the
  // store as it is now; the error passes on.
  void ChangeStore(const std::function<TShown(const TShown& selected)>& change);
  // Fills both lists and selects Shown, without previewing anything.
  void ShowStore(const TShown& shown);

  void CreateControls();
  void CreateListViews();
  void CreateImageMenu();
  void CreateCollectionMenu();
  // The smallest client area that shows every control whole.
  QSize MinimumClientSize();
  void OpenStore();
  void RenderPreview(int step);
  // Selects the previewed entry's item without previewing it again, or
  // nothing when it is not listed.
  void SelectPreviewedEntry();
  bool ConfirmDelete();
  template <class Sender, class Signal>
  void Wire(Sender* sender, Signal signal, void (TfrmFavorites::*handler)());
};
