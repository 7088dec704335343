// The add dialog: stores one genotype of the main window under a name, in an
// existing collection of the favourites store or in a new one.
#pragma once

#include <QDialog>
#include <string>

#include "uFavoritesStore.h"
#include "uNeatClasses.h"
#include "uPatternRenderer.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The collection box's text when the last entry was stored; the next dialog
// preselects the collection of exactly that name. Lives as long as the
// program and is not saved.
extern std::string LastCollectionName;

class TfrmAddToFavorites : public QDialog {
  Q_OBJECT

 public:
  // Shown over Owner.
  explicit TfrmAddToFavorites(QWidget& owner);
  ~TfrmAddToFavorites() override;

  // Opens the store, fills the collection box and shows the dialog modally
  // for Genotype, which is stored with the input options of Options.
  // Returns whether the entry was stored. A store file that
  // cannot be read is reported with what becomes of it, and the dialog then
  // adds to a new store.
  bool Execute(const TGenotype& genotype, const TRenderOptions& options);

  QLabel* Label1;
  QComboBox* cbo_Collection;
  QLabel* Label2;
  QLineEdit* Edit_Name;
  QPushButton* Button1;
  QPushButton* Button_Cancel;

  void FillCollectionBox();
  // The collection the box's item stands for, or none when the user typed a
  // text instead of choosing an item.
  TXmlNode SelectedCollection() const;

  // Closing with OK stores the entry first; a refusal or a failure keeps
  // the dialog open.
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TFavoritesStore Document;
  const TGenotype* Genotype = nullptr;
  TRenderOptions FOptions;
  // The user has edited the box's text since an item was last chosen.
  bool FCollectionTyped = false;

  void CreateControls();
  void OpenStore();
  // The work of closing with OK: the entry is added to the store as the
  // file holds it then.
  void FormClose();
  // The collections of the store read anew; the user's choice stays where
  // it still can.
  void ShowCollectionsAgain(const TStorePlace& chosen);
};
