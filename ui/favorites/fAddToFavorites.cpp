/*
 * Shows the add dialog, and on OK writes one entry to the favourites store. Execute opens the
 * store and fills the collection box, then enters the modal loop. Both buttons end in done, which
 * on OK runs FormClose and closes the dialog only if that succeeds. FCollectionTyped tells whether
 * the box stands for a listed collection or for a new one. Saving may read the store again, so
 * FormClose notes the chosen collection's place beforehand and finds it anew by that.
 */
#include "fAddToFavorites.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <stdexcept>

#include "uAnchors.h"
#include "uGuard.h"
#include "uNEATMisc.h"
#include "uSettings.h"

std::string LastCollectionName;

namespace {

constexpr QSize ClientSize(294, 127);

QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption, QPoint place) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->move(place);
  // Measures the caption in the font taken from the parent, so the dialog's font must be set
  // before its labels are made.
  label->adjustSize();
  return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption,
                       const QRect& place) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(place);
  return button;
}

}  // namespace

TfrmAddToFavorites::TfrmAddToFavorites(QWidget& owner) : QDialog(&owner) {
  setObjectName("frmAddToFavorites");
  setWindowTitle("Add To Favorites");
  // The controls are sized for the main window's compact font, which a
  // window of its own does not inherit.
  setFont(owner.font());
  CreateControls();
  setFixedSize(ClientSize);
  CentreOnScreen(*this);
  KeepWindowPlace(*this);
}

TfrmAddToFavorites::~TfrmAddToFavorites() = default;

void TfrmAddToFavorites::CreateControls() {
  Label1 = NewLabel(this, "Label1", "Collection", {8, 8});

  cbo_Collection = new QComboBox(this);
  cbo_Collection->setObjectName("cbo_Collection");
  cbo_Collection->setGeometry(8, 24, 278, 21);
  cbo_Collection->setEditable(true);
  // A typed text names a new collection: neither completing it to an
  // existing name nor turning it into an item of the box.
  cbo_Collection->setCompleter(nullptr);
  cbo_Collection->setInsertPolicy(QComboBox::NoInsert);
  // Only the user's own edits send textEdited; filling the box or setting its text from code
  // leaves the flag alone.
  connect(cbo_Collection->lineEdit(), &QLineEdit::textEdited, this,
          [this] { FCollectionTyped = true; });
  // Sent even when the item picked is already the current one, so choosing it again takes back a
  // typed text.
  connect(cbo_Collection, &QComboBox::activated, this, [this] { FCollectionTyped = false; });

  Label2 = NewLabel(this, "Label2", "Name", {8, 48});
  Edit_Name = new QLineEdit(this);
  Edit_Name->setObjectName("Edit_Name");
  Edit_Name->setGeometry(8, 64, 276, 21);

  Button1 = NewButton(this, "Button1", "&OK", {72, 96, 75, 21});
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  Button_Cancel = NewButton(this, "Button_Cancel", "&Cancel", {152, 96, 75, 21});
  // OK stays the default button even while Cancel has the focus.
  Button_Cancel->setAutoDefault(false);
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The dialog sees every key before its controls do.
  for (QWidget* control : findChildren<QWidget*>()) control->installEventFilter(this);
}

bool TfrmAddToFavorites::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    reject();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool TfrmAddToFavorites::Execute(const TGenotype& genotype, const TRenderOptions& options) {
  OpenStore();
  FillCollectionBox();
  // Only the address is kept: the genotype must outlive the modal loop.
  Genotype = &genotype;
  FOptions = options;
  return exec() == Accepted;
}

void TfrmAddToFavorites::OpenStore() {
  try {
    Document.Open();
  } catch (const EXmlError& error) {
    // The favourite can still be stored: the store starts anew and the
    // unreadable file is kept for the user to mend or throw away.
    const std::string firstSave =
        Document.FirstSaveStartsAnew() ? " Adding this favourite is that first save." : "";
    // The dialog is not on screen yet, so the warning is shown over its parent.
    QMessageBox warning(QMessageBox::Warning, windowTitle(),
                        QString::fromStdString(std::string(error.what()) + "\n\n" +
                                               Document.UnreadableFilePlan() + firstSave),
                        QMessageBox::Ok, parentWidget());
    warning.setObjectName("UnreadableStoreWarning");
    warning.exec();
  }
}

void TfrmAddToFavorites::FillCollectionBox() {
  cbo_Collection->clear();
  int preselected = -1;
  for (const TFavoriteCollection& collection : Document.Collections()) {
    // The count before adding is the index the item will get: with A, B, B listed and B stored
    // last, the first B gives 1 and the second no longer matters. Without a match the first item
    // is chosen, and -1 remains for an empty store.
    if (preselected < 0 && collection.Name == LastCollectionName)
      preselected = cbo_Collection->count();
    cbo_Collection->addItem(QString::fromStdString(collection.Name),
                            QVariant::fromValue(collection.Element));
  }
  if (preselected < 0 && cbo_Collection->count() > 0) preselected = 0;
  cbo_Collection->setCurrentIndex(preselected);
  FCollectionTyped = false;
}

TXmlNode TfrmAddToFavorites::SelectedCollection() const {
  // The current index stays on the old item while the user types, so the flag is asked first. A
  // typed text gives no node even if it equals a listed name.
  if (FCollectionTyped || cbo_Collection->currentIndex() < 0) return TXmlNode();
  return cbo_Collection->currentData().value<TXmlNode>();
}

void TfrmAddToFavorites::done(int result) {
  // Returning before QDialog::done keeps the modal loop running; Cancel skips the storing
  // altogether.
  if (result == Accepted && !Guarded([this] { FormClose(); })) return;
  QDialog::done(result);
}

void TfrmAddToFavorites::FormClose() {
  if (!Genotype) throw EListError("There is no genotype to add to the favourites");
  const std::string name = Edit_Name->text().toStdString();
  if (name.empty()) throw std::runtime_error("You must specify a name for your genotype!");
  const std::string collectionText = cbo_Collection->currentText().toStdString();
  const TXmlNode chosen = SelectedCollection();
  // An empty text is refused only when no item is chosen, as a listed collection is known by its
  // node.
  if (!chosen && collectionText.empty())
    throw std::runtime_error("You must specify a name for your collection!");
  // The store as the file holds it when OK is pressed: another instance of
  // the program may have written it since the dialog opened.
  const TStorePlace chosenPlace = Document.PlaceOf(chosen);
  const int readings = Document.Readings();
  TXmlNode entry;
  TXmlNode newCollection;
  try {
    Document.Update([&] {
      TXmlNode collection = chosen;
      if (Document.Readings() != readings && chosen) collection = Document.Located(chosenPlace);
      // Set only when this try creates the collection, so the clean-up below never deletes one
      // that existed before.
      if (!collection) newCollection = collection = Document.AddCollection(collectionText);
      entry = Document.AddEntry(collection, name, *Genotype, FOptions.Coords, FOptions.PerlinNoise,
                                FOptions.UseColor);
    });
  } catch (...) {
    // The dialog stays open for another try, which must store the entry
    // once, not once more for every failed try.
    if (entry) Document.Delete(entry);
    if (newCollection) Document.Delete(newCollection);
    // The box's items still hold nodes of the earlier reading and must be replaced before the next
    // try.
    if (Document.Readings() != readings) ShowCollectionsAgain(chosenPlace);
    throw;
  }
  LastCollectionName = collectionText;
  const std::string keptNote = Document.KeptUnreadableNote();
  Document.Clear();
  if (!keptNote.empty())
    QMessageBox::information(this, windowTitle(), QString::fromStdString(keptNote));
}

void TfrmAddToFavorites::ShowCollectionsAgain(const TStorePlace& chosen) {
  // Noted first, because refilling the box resets both the flag and the text.
  const bool typed = FCollectionTyped || !chosen;
  const QString text = cbo_Collection->currentText();
  FillCollectionBox();
  const TXmlNode collection = Document.Find(chosen);
  for (int i = 0; i < cbo_Collection->count() && collection && !typed; ++i)
    if (cbo_Collection->itemData(i).value<TXmlNode>() == collection)
      cbo_Collection->setCurrentIndex(i);
  // If the chosen collection B is gone, its name stays as typed text and the next OK adds a new B.
  // The flag is set by hand, since setEditText does not send textEdited.
  if (typed || !collection) {
    cbo_Collection->setEditText(text);
    FCollectionTyped = true;
  }
}
