// The favourites browser's construction, its lists and its preview.
#include "fFavorites.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "fExportImage.h"
#include "fGodMode.h"
#include "fZoomImage.h"
#include "uAnchors.h"
#include "uGuard.h"
#include "uImageEvolution.h"
#include "uImageView.h"
#include "uPictureGenes.h"
#include "uSettings.h"

namespace {

// The controls are laid out for this client area, the inside of a window of
// OuterSize with a classic sizeable frame.
constexpr QSize OuterSize(550, 460);
constexpr QSize DesignClientSize(542, 429);
constexpr int FlagColumnWidth = 60;
// The image list's columns after the name: Coords, P. Noise and Color.
constexpr int FlagColumnCount = 3;
// The collection list keeps room for this many rows at the smallest size.
constexpr int MinimumCollectionRows = 3;

constexpr const char* SwitchInputsWarning =
    "This means you will lose the generation of images you're currently viewing. \r\n\r\n"
    "Are you sure you want to do this?";

// A collection of the store; the list orders collections by name as a
// reader would, letter case aside.
class TCollectionItem : public QTreeWidgetItem {
 public:
  TCollectionItem(QTreeWidget* list, const TFavoriteCollection& collection)
      : QTreeWidgetItem(list, {QString::fromStdString(collection.Name)}), Collection(collection) {}

  TFavoriteCollection Collection;

  bool operator<(const QTreeWidgetItem& other) const override {
    const QString name = text(0);
    const QString otherName = other.text(0);
    const int order = QString::compare(name, otherName, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : name < otherName;
  }
};

// An entry of the selected collection with its input and colour flags.
class TEntryItem : public QTreeWidgetItem {
 public:
  TEntryItem(QTreeWidget* list, const TFavoriteEntry& entry)
      : QTreeWidgetItem(list, {QString::fromStdString(entry.Name), FlagMark(entry.Coords),
                               FlagMark(entry.PerlinNoise), FlagMark(entry.UseColor)}),
        Entry(entry) {}

  TFavoriteEntry Entry;

 private:
  static QString FlagMark(bool flag) { return flag ? QStringLiteral("x") : QString(); }
};

// The image list starts its own drags: the window moves the entry and
// refills the list itself, so the view must never remove the dragged row.
class TEntryListView : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;

 protected:
  void startDrag(Qt::DropActions /*supportedActions*/) override {
    if (selectedItems().isEmpty()) return;
    auto* data = new QMimeData;
    data->setData(FavoriteEntryMimeType, QByteArray());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
  }
};

QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption, QPoint place) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->adjustSize();
  PlaceAnchored(label, QRect(place, label->size()), akLeft | akTop);
  return label;
}

// A read-only list in report style: whole rows, one at a time, and the
// selection as clear without the focus as with it.
void SetUpListView(QTreeWidget* list, const char* name, const QStringList& columns) {
  list->setObjectName(name);
  list->setColumnCount(static_cast<int>(columns.size()));
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setItemsExpandable(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setAllColumnsShowFocus(true);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->header()->setSectionsMovable(false);
  list->header()->setStretchLastSection(false);
  list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  QPalette palette = list->palette();
  for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  list->setPalette(palette);
}

QAction* NewMenuItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* item = menu->addAction(caption);
  item->setObjectName(name);
  return item;
}

void AddSeparator(QMenu* menu, const char* name) {
  menu->addSeparator()->setObjectName(name);
}

QTreeWidgetItem* SelectedItem(const QTreeWidget* list) {
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

}  // namespace

template <class Sender, class Signal>
void TfrmFavorites::Wire(Sender* sender, Signal signal, void (TfrmFavorites::*handler)()) {
  connect(sender, signal, this,
          [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}

TfrmFavorites::TfrmFavorites(TFavoritesHost& host) : QDialog(&host.HostWindow()), FHost(host) {
  setObjectName("frmFavorites");
  // Which file the favourites come from: it depends on where Visaro started.
  setWindowTitle(QString("Favorites - %1").arg(QString::fromStdString(FavoritesStorePath())));
  // The controls are sized for the main window's compact font, which a
  // window of its own does not inherit.
  setFont(host.HostWindow().font());
  CreateControls();
  setMinimumSize(MinimumClientSize());
  SetOuterSize(*this, OuterSize, false);
  KeepWindowPlace(*this);

  OpenStore();
  PreviewGenotype = std::make_unique<TGenotype>(&FHost.Population());
  FillCollectionList();
}

TfrmFavorites::~TfrmFavorites() = default;

void TfrmFavorites::CreateControls() {
  resize(DesignClientSize);
  setSizeGripEnabled(true);

  Label3 = NewLabel(this, "Label3", "Preview", {8, 8});
  // Created before the preview, so that the preview lies on top of it.
  Shape1 = new QFrame(this);
  Shape1->setObjectName("Shape1");
  Shape1->setAutoFillBackground(true);
  QPalette black = Shape1->palette();
  black.setColor(QPalette::Window, Qt::black);
  Shape1->setPalette(black);
  PlaceAnchored(Shape1, {8, 24, 225, 145}, akLeft | akTop);
  Image = new TImageView(this);
  Image->setObjectName("Image");
  PlaceAnchored(Image, {16, 32, ImageViewWidth, ImageViewHeight}, akLeft | akTop);

  Label1 = NewLabel(this, "Label1", "Collections", {8, 176});
  Label2 = NewLabel(this, "Label2", "Images", {240, 8});
  CreateListViews();

  Button_EvolveImage = new QPushButton("&Evolve Image", this);
  Button_EvolveImage->setObjectName("Button_EvolveImage");
  // Enter in the lists must not replace a genotype of the population.
  Button_EvolveImage->setAutoDefault(false);
  // As designed, unless the style needs more room for the whole caption.
  const int evolveWidth = std::max(75, Button_EvolveImage->sizeHint().width());
  PlaceAnchored(Button_EvolveImage, {240, 397, evolveWidth, 21}, akLeft | akBottom);
  Wire(Button_EvolveImage, &QPushButton::clicked, &TfrmFavorites::Button_EvolveImageClick);

  CreateImageMenu();
  CreateCollectionMenu();
}

void TfrmFavorites::CreateListViews() {
  lvCollections = new QTreeWidget(this);
  SetUpListView(lvCollections, "lvCollections", {"Name"});
  PlaceAnchored(lvCollections, {8, 192, 225, 225}, akLeft | akTop | akBottom);
  lvCollections->viewport()->setAcceptDrops(true);
  lvCollections->viewport()->installEventFilter(this);
  Wire(lvCollections, &QTreeWidget::itemSelectionChanged, &TfrmFavorites::lvCollectionsSelectItem);

  lvImages = new TEntryListView(this);
  SetUpListView(lvImages, "lvImages", {"Name", "Coords", "P. Noise", "Color"});
  for (int column = 1; column <= FlagColumnCount; ++column) {
    lvImages->header()->setSectionResizeMode(column, QHeaderView::Fixed);
    lvImages->setColumnWidth(column, FlagColumnWidth);
  }
  PlaceAnchored(lvImages, {240, 24, 290, 369}, akAll);
  lvImages->setDragEnabled(true);
  lvImages->setDragDropMode(QAbstractItemView::DragOnly);
  Wire(lvImages, &QTreeWidget::itemSelectionChanged, &TfrmFavorites::lvImagesSelectItem);
}

void TfrmFavorites::CreateImageMenu() {
  PopupMenu_Image = new QMenu(this);
  PopupMenu_Image->setObjectName("PopupMenu_Image");
  RenameImage1 = NewMenuItem(PopupMenu_Image, "RenameImage1", "&Rename Image");
  Wire(RenameImage1, &QAction::triggered, &TfrmFavorites::RenameImage1Click);
  DeleteImage1 = NewMenuItem(PopupMenu_Image, "DeleteImage1", "&Delete Image");
  Wire(DeleteImage1, &QAction::triggered, &TfrmFavorites::DeleteImage1Click);
  AddSeparator(PopupMenu_Image, "N1");
  EvolveImage1 = NewMenuItem(PopupMenu_Image, "EvolveImage1", "&Evolve Image");
  Wire(EvolveImage1, &QAction::triggered, &TfrmFavorites::EvolveImage1Click);
  SaveImage1 = NewMenuItem(PopupMenu_Image, "SaveImage1", "&Save Image");
  Wire(SaveImage1, &QAction::triggered, &TfrmFavorites::SaveImage1Click);
  AddSeparator(PopupMenu_Image, "N2");
  ZoomImage1 = NewMenuItem(PopupMenu_Image, "ZoomImage1", "&Zoom Image");
  Wire(ZoomImage1, &QAction::triggered, &TfrmFavorites::ZoomImage1Click);
  BixsGodMode1 = NewMenuItem(PopupMenu_Image, "BixsGodMode1", "Bix's &God Mode");
  Wire(BixsGodMode1, &QAction::triggered, &TfrmFavorites::BixsGodMode1Click);
  QAction* exportImage = NewMenuItem(PopupMenu_Image, "ExportImage1", "&Export Image…");
  connect(exportImage, &QAction::triggered, this, [this] {
    Guarded([this] {
      if (FPreviewLoaded)
        ExecuteExportImageDialog(this, *PreviewGenotype, FHost.Noise(), FPreviewOptions);
    });
  });

  Image->SetPopupMenu(PopupMenu_Image);
  connect(lvImages, &QWidget::customContextMenuRequested, this, [this](QPoint point) {
    PopupMenu_Image->popup(lvImages->viewport()->mapToGlobal(point));
  });
}

void TfrmFavorites::CreateCollectionMenu() {
  PopupMenu_Collections = new QMenu(this);
  PopupMenu_Collections->setObjectName("PopupMenu_Collections");
  Addcollection1 = NewMenuItem(PopupMenu_Collections, "Addcollection1", "&Add collection");
  Wire(Addcollection1, &QAction::triggered, &TfrmFavorites::Addcollection1Click);
  DeleteCollection1 = NewMenuItem(PopupMenu_Collections, "DeleteCollection1", "&Delete Collection");
  Wire(DeleteCollection1, &QAction::triggered, &TfrmFavorites::DeleteCollection1Click);
  AddSeparator(PopupMenu_Collections, "N3");
  RenameCollection1 = NewMenuItem(PopupMenu_Collections, "RenameCollection1", "&Rename Collection");
  Wire(RenameCollection1, &QAction::triggered, &TfrmFavorites::RenameCollection1Click);

  connect(lvCollections, &QWidget::customContextMenuRequested, this, [this](QPoint point) {
    PopupMenu_Collections->popup(lvCollections->viewport()->mapToGlobal(point));
  });
}

QSize TfrmFavorites::MinimumClientSize() {
  const QRect images = lvImages->geometry();
  const int rightMargin = DesignClientSize.width() - images.right() - 1;
  // Every column whole, the name as wide as a flag, beside a scroll bar.
  const int imagesWidth =
      (1 + FlagColumnCount) * FlagColumnWidth + 2 * lvImages->frameWidth() +
      lvImages->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lvImages);
  // A row's height is only known from an item of the list itself.
  auto* probe = new QTreeWidgetItem(lvCollections, {"Probe"});
  const int rowHeight = lvCollections->sizeHintForRow(0);
  delete probe;
  const QRect collections = lvCollections->geometry();
  const int bottomMargin = DesignClientSize.height() - collections.bottom() - 1;
  const int collectionsHeight = lvCollections->header()->sizeHint().height() +
                                MinimumCollectionRows * rowHeight + 2 * lvCollections->frameWidth();
  return {images.left() + imagesWidth + rightMargin,
          collections.top() + collectionsHeight + bottomMargin};
}

void TfrmFavorites::OpenStore() {
  try {
    Document.Open();
  } catch (const EXmlError& error) {
    QMessageBox warning(
        QMessageBox::Warning, windowTitle(),
        QString::fromStdString(std::string(error.what()) + "\n\nThe favourites are shown empty. " +
                               Document.UnreadableFilePlan()),
        QMessageBox::Ok, parentWidget());
    warning.setObjectName("UnreadableStoreWarning");
    warning.exec();
  }
}

void TfrmFavorites::ChangeStore(const std::function<TShown(const TShown& selected)>& change) {
  const TShown selected{SelectedCollection(), SelectedImage()};
  const TStorePlace collectionPlace = Document.PlaceOf(selected.Collection);
  const TStorePlace entryPlace = Document.PlaceOf(selected.Entry);
  const TStorePlace previewedPlace = Document.PlaceOf(FPreviewedEntry);
  const int readings = Document.Readings();
  std::optional<TShown> shown;
  std::exception_ptr failure;
  try {
    TBusyCursor busy;
    Document.Update([&] {
      TShown now = selected;
      if (Document.Readings() != readings) {
        now = {Document.Find(collectionPlace), Document.Find(entryPlace)};
        FPreviewedEntry = Document.Find(previewedPlace);
      }
      shown = change(now);
    });
  } catch (...) {
    failure = std::current_exception();
  }
  // A change whose save failed stays in the document for the next save, and
  // the lists show it.
  if (shown)
    ShowStore(*shown);
  else if (Document.Readings() != readings)
    ShowStore({Document.Find(collectionPlace), Document.Find(entryPlace)});
  if (failure) std::rethrow_exception(failure);
  const std::string keptNote = Document.KeptUnreadableNote();
  if (!keptNote.empty())
    QMessageBox::information(this, windowTitle(), QString::fromStdString(keptNote));
}

void TfrmFavorites::ShowStore(const TShown& shown) {
  const QSignalBlocker collectionsQuiet(lvCollections);
  const QSignalBlocker imagesQuiet(lvImages);
  lvCollections->clear();
  for (const TFavoriteCollection& collection : Document.Collections()) {
    auto* item = new TCollectionItem(lvCollections, collection);
    if (shown.Collection && collection.Element == shown.Collection)
      lvCollections->setCurrentItem(item);
  }
  lvCollections->sortItems(0, Qt::AscendingOrder);
  if (!shown.Collection) lvCollections->selectionModel()->clear();
  FillImageList();
  for (int i = 0; i < lvImages->topLevelItemCount(); ++i) {
    auto* item = dynamic_cast<TEntryItem*>(lvImages->topLevelItem(i));
    if (shown.Entry && item && item->Entry.Element == shown.Entry) lvImages->setCurrentItem(item);
  }
}

TXmlNode TfrmFavorites::SelectedCollection() const {
  const auto* item = dynamic_cast<const TCollectionItem*>(SelectedItem(lvCollections));
  return item ? item->Collection.Element : TXmlNode();
}

TXmlNode TfrmFavorites::SelectedImage() const {
  const auto* item = dynamic_cast<const TEntryItem*>(SelectedItem(lvImages));
  return item ? item->Entry.Element : TXmlNode();
}

void TfrmFavorites::FillCollectionList(TXmlNode selected) {
  lvCollections->clear();
  QTreeWidgetItem* selectedItem = nullptr;
  for (const TFavoriteCollection& collection : Document.Collections()) {
    auto* item = new TCollectionItem(lvCollections, collection);
    if (selected && collection.Element == selected) selectedItem = item;
  }
  lvCollections->sortItems(0, Qt::AscendingOrder);
  if (!selectedItem) selectedItem = lvCollections->topLevelItem(0);
  if (selectedItem) lvCollections->setCurrentItem(selectedItem);
}

void TfrmFavorites::lvCollectionsSelectItem() {
  FillImageList();
}

void TfrmFavorites::FillImageList() {
  lvImages->clear();
  const TXmlNode collection = SelectedCollection();
  if (!collection) return;
  for (const TFavoriteEntry& entry : Document.Entries(collection)) new TEntryItem(lvImages, entry);
}

std::optional<TFavoriteEntry> TfrmFavorites::LoadSelectedGenotype(
    const std::function<TGenotype&()>& target) {
  const auto* item = dynamic_cast<const TEntryItem*>(SelectedItem(lvImages));
  if (!item) return std::nullopt;
  // A copy: switching the inputs lets events run, and they may change the list.
  const TFavoriteEntry entry = item->Entry;
  // Use Color adds the colour inputs, so it shapes the genotype as the other
  // two do.
  const TRenderOptions& inUse = FHost.RenderOptions();
  if (entry.UseColor != inUse.UseColor || entry.Coords != inUse.Coords ||
      entry.PerlinNoise != inUse.PerlinNoise) {
    // An entry that cannot be read is reported before the user is asked to
    // give up the population for it.
    {
      TGenotype trial(&FHost.Population());
      Document.LoadEntry(entry.Element, trial);
    }
    if (!InputsChanged) {
      if (!AgreeToSwitchInputs(this)) {
        // The list shows again what the preview shows, once it has done
        // with the click or key that moved the selection: done now, the
        // list would move it on after, and ask again.
        QTimer::singleShot(0, this, [this] { SelectPreviewedEntry(); });
        return std::nullopt;
      }
    }
    InputsChanged = true;
    FHost.SwitchInputs(EntryRenderOptions(entry));
  }
  Document.LoadEntry(entry.Element, target());
  return entry;
}

TRenderOptions TfrmFavorites::EntryRenderOptions(const TFavoriteEntry& entry) const {
  TRenderOptions options = FHost.RenderOptions();
  options.UseColor = entry.UseColor;
  options.Coords = entry.Coords;
  options.PerlinNoise = entry.PerlinNoise;
  return options;
}

bool AgreeToSwitchInputs(QWidget* parent) {
  QMessageBox question(QMessageBox::Warning, "Warning", SwitchInputsWarning,
                       QMessageBox::Ok | QMessageBox::Cancel, parent);
  question.setObjectName("SwitchInputsWarning");
  return question.exec() == QMessageBox::Ok;
}

void TfrmFavorites::SelectPreviewedEntry() {
  // The question came from another collection than the preview's: the
  // preview's collection is listed again first.
  if (FPreviewedEntry && SelectedCollection() != FPreviewedEntry.Parent())
    for (int i = 0; i < lvCollections->topLevelItemCount(); ++i) {
      auto* item = dynamic_cast<TCollectionItem*>(lvCollections->topLevelItem(i));
      if (item && item->Collection.Element == FPreviewedEntry.Parent())
        lvCollections->setCurrentItem(item);
    }
  const QSignalBlocker blocker(lvImages);
  for (int i = 0; i < lvImages->topLevelItemCount(); ++i) {
    auto* item = dynamic_cast<TEntryItem*>(lvImages->topLevelItem(i));
    if (FPreviewedEntry && item && item->Entry.Element == FPreviewedEntry) {
      lvImages->setCurrentItem(item);
      return;
    }
  }
  lvImages->selectionModel()->clear();
}

void TfrmFavorites::lvImagesSelectItem() {
  if (!SelectedImage()) return;
  const std::optional<TFavoriteEntry> entry =
      LoadSelectedGenotype([this]() -> TGenotype& { return *PreviewGenotype; });
  if (!entry) return;
  FPreviewLoaded = true;
  FPreviewedEntry = entry->Element;
  FPreviewOptions = EntryRenderOptions(*entry);
  RenderPreview(4);
  Image->RepaintNow();
  RenderPreview(1);
  Image->update();
}

void TfrmFavorites::RenderPreview(int step) {
  TBusyCursor busy;
  TPixelBuffer& bitmap = Image->Bitmap();
  bitmap.SetSize(Image->width(), Image->height());
  bitmap.Clear(0);
  RenderGenotype(*PreviewGenotype, bitmap, step, FHost.Noise(), FPreviewOptions);
}

void TfrmFavorites::Button_EvolveImageClick() {
  if (!SelectedImage()) return;
  TNEATPopulation& population = FHost.Population();
  if (!LoadSelectedGenotype([&population]() -> TGenotype& { return *(*population.Genotypes)[0]; }))
    return;
  InputsChanged = false;
  FHost.RedrawAllImages();
  accept();
}

void TfrmFavorites::EvolveImage1Click() {
  Button_EvolveImageClick();
}

void TfrmFavorites::done(int result) {
  Guarded([this] { FormClose(); });
  QDialog::done(result);
}

void TfrmFavorites::FormClose() {
  // Zoom windows opened from here stay open; they go back to being windows
  // of the main window.
  for (const QPointer<TfrmZoomImage>& zoom : FZoomWindows)
    if (zoom && zoom->windowHandle())
      zoom->windowHandle()->setTransientParent(FHost.HostWindow().windowHandle());
  FZoomWindows.clear();
  if (!InputsChanged) return;
  // The population was restarted for other inputs and not drawn.
  InputsChanged = false;
  FHost.RedrawAllImages();
}

bool TfrmFavorites::eventFilter(QObject* watched, QEvent* event) {
  if (watched != lvCollections->viewport()) return QDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto& move = static_cast<QDragMoveEvent&>(*event);
      bool accepted = false;
      // An enter must be accepted for the moves to follow; each move then
      // decides for the point it is at.
      Guarded([&] {
        accepted = move.mimeData()->hasFormat(FavoriteEntryMimeType) &&
                   (event->type() == QEvent::DragEnter ||
                    lvCollectionsDragOver(move.position().toPoint()));
      });
      move.setDropAction(Qt::MoveAction);
      move.setAccepted(accepted);
      return true;
    }
    case QEvent::Drop: {
      auto& drop = static_cast<QDropEvent&>(*event);
      if (!drop.mimeData()->hasFormat(FavoriteEntryMimeType)) {
        drop.ignore();
        return true;
      }
      drop.setDropAction(Qt::MoveAction);
      drop.accept();
      Guarded([&] { lvCollectionsDragDrop(drop.position().toPoint()); });
      return true;
    }
    case QEvent::DragLeave:
      return true;
    default:
      return false;
  }
}

bool TfrmFavorites::lvCollectionsDragOver(QPoint point) const {
  return SelectedImage() && lvCollections->itemAt(point) != nullptr;
}

void TfrmFavorites::lvCollectionsDragDrop(QPoint point) {
  const TXmlNode entry = SelectedImage();
  const auto* target = dynamic_cast<const TCollectionItem*>(lvCollections->itemAt(point));
  if (!entry || !target) return;
  const TStorePlace entryPlace = Document.PlaceOf(entry);
  const TStorePlace targetPlace = Document.PlaceOf(target->Collection.Element);
  ChangeStore([&](const TShown& selected) {
    Document.MoveEntry(Document.Located(entryPlace), Document.Located(targetPlace));
    return TShown{selected.Collection, TXmlNode()};
  });
}

bool TfrmFavorites::ConfirmDelete() {
  QMessageBox question(QMessageBox::Question, "Confirm", "Are you sure?",
                       QMessageBox::Yes | QMessageBox::No, this);
  question.setObjectName("ConfirmDelete");
  question.setDefaultButton(QMessageBox::No);
  return question.exec() == QMessageBox::Yes;
}

namespace {
// The text of an input box whose caption and prompt are Title, or nothing
// when it was cancelled.
std::optional<QString> AskForName(QWidget* parent, const QString& title, const QString& text) {
  bool accepted = false;
  const QString name =
      QInputDialog::getText(parent, title, title, QLineEdit::Normal, text, &accepted);
  if (!accepted) return std::nullopt;
  return name;
}
}  // namespace

void TfrmFavorites::RenameImage1Click() {
  const auto* item = dynamic_cast<const TEntryItem*>(SelectedItem(lvImages));
  if (!item) return;
  const std::optional<QString> name = AskForName(this, "New name", item->text(0));
  if (!name) return;
  const TStorePlace entryPlace = Document.PlaceOf(item->Entry.Element);
  // The list shows the change also when the save fails; the next save
  // writes it.
  ChangeStore([&](const TShown& selected) {
    const TXmlNode entry = Document.Located(entryPlace);
    Document.RenameEntry(entry, name->toStdString());
    return TShown{selected.Collection, entry};
  });
}

void TfrmFavorites::RenameCollection1Click() {
  const auto* item = dynamic_cast<const TCollectionItem*>(SelectedItem(lvCollections));
  if (!item) return;
  const std::optional<QString> name = AskForName(this, "New name", item->text(0));
  if (!name) return;
  const TStorePlace collectionPlace = Document.PlaceOf(item->Collection.Element);
  ChangeStore([&](const TShown& selected) {
    const TXmlNode collection = Document.Located(collectionPlace);
    Document.RenameCollection(collection, name->toStdString());
    return TShown{collection, selected.Entry};
  });
}

// After a deletion the list selects no neighbour of what it lost: that
// would preview the entry, or list the collection's images.

void TfrmFavorites::DeleteImage1Click() {
  const TXmlNode selectedEntry = SelectedImage();
  if (!selectedEntry || !ConfirmDelete()) return;
  const TStorePlace entryPlace = Document.PlaceOf(selectedEntry);
  ChangeStore([&](const TShown& selected) {
    const TXmlNode entry = Document.Located(entryPlace);
    if (entry == FPreviewedEntry) FPreviewedEntry = TXmlNode();
    Document.Delete(entry);
    return TShown{selected.Collection, TXmlNode()};
  });
}

void TfrmFavorites::DeleteCollection1Click() {
  const TXmlNode selectedCollection = SelectedCollection();
  if (!selectedCollection || !ConfirmDelete()) return;
  const TStorePlace collectionPlace = Document.PlaceOf(selectedCollection);
  ChangeStore([&](const TShown&) {
    const TXmlNode collection = Document.Located(collectionPlace);
    if (FPreviewedEntry && FPreviewedEntry.Parent() == collection) FPreviewedEntry = TXmlNode();
    Document.Delete(collection);
    return TShown();
  });
}

void TfrmFavorites::Addcollection1Click() {
  const std::optional<QString> name = AskForName(this, "Collection name", QString());
  if (!name) return;
  if (name->isEmpty()) throw std::runtime_error("You must specify a real name!");
  ChangeStore([&](const TShown&) {
    return TShown{Document.AddCollection(name->toStdString()), TXmlNode()};
  });
}

// The preview's commands act on the genotype last previewed; before the
// first preview there is nothing to show.

void TfrmFavorites::ZoomImage1Click() {
  if (!FPreviewLoaded) return;
  const TRenderOptions options = FPreviewOptions;
  TfrmZoomImage* zoom = TfrmZoomImage::ShowZoom(*PreviewGenotype, FHost.Noise(), options);
  // This modal window blocks every other window, the new zoom window too,
  // unless it belongs to this one while it is open.
  if (zoom->windowHandle()) zoom->windowHandle()->setTransientParent(windowHandle());
  FZoomWindows.emplace_back(zoom);
}

void TfrmFavorites::BixsGodMode1Click() {
  if (!FPreviewLoaded) return;
  const TRenderOptions options = FPreviewOptions;
  {
    TfrmGodMode godMode(this, FHost.Noise(), options);
    godMode.EditGenotype(*PreviewGenotype);
  }
  // The preview shows the edited weights; the stored entry stays as it was.
  RenderPreview(1);
  Image->update();
}

void TfrmFavorites::SaveImage1Click() {
  if (!FPreviewLoaded) return;
  TPictureLineage lineage;
  if (FPreviewedEntry) {
    const TStorePlace place = Document.PlaceOf(FPreviewedEntry);
    lineage.Favorite = TFavoriteLineage{place.CollectionName, place.EntryName};
  }
  FHost.SaveImage(
      Image->Bitmap(),
      NetworkXml(*PreviewGenotype, PictureOptionsOf(*PreviewGenotype, FPreviewOptions), lineage));
}
