#include "uSaveFileDialog.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRegularExpression>

#include "uSettings.h"

namespace {

constexpr const char* FolderName = "Folder";

// The patterns of a filter entry: "JPG Files (*.jpg *.jpeg)" holds two.
QStringList PatternsOfFilter(const QString& filter) {
  static const QRegularExpression inParentheses(QStringLiteral("\\(([^()]*)\\)"));
  const QRegularExpressionMatch match = inParentheses.match(filter);
  const QString patterns = match.hasMatch() ? match.captured(1) : filter;
  return patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The widget dialog on every desktop: a native one would take its own view of
// what a typed pattern means.
class TSaveFileDialog : public QFileDialog {
 public:
  explicit TSaveFileDialog(QWidget* parent) : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
  }

 protected:
  // Enter, the Save button and a double-click in the list all end here.
  void accept() override {
    const QString typed = TypedName();
    // No name (the dialog empties the field as it opens a folder): nothing
    // to write, where the dialog would take the suffix alone for a name.
    if (typed.isEmpty()) return;
    if (IsFileNamePattern(typed)) {
      ApplyPattern(typed);
      return;
    }
    if (typed.endsWith(QLatin1Char('/'))) {
      OpenTypedFolder(typed);
      return;
    }
    GiveTheNameTheSuffix(typed);
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && IsFileNamePattern(QFileInfo(files.constFirst()).fileName())) return;
    QFileDialog::accept();
  }

 private:
  QLineEdit* NameField() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

  QString TypedName() const {
    const QLineEdit* nameField = NameField();
    return nameField ? nameField->text().trimmed() : QString();
  }

  QString InDialogFolder(const QString& typed) const {
    return directory().absoluteFilePath(ExpandHome(typed));
  }

  // A name with a "/" after it is a folder to open, never a file.
  void OpenTypedFolder(const QString& typed) {
    if (!QFileInfo(InDialogFolder(typed)).isDir()) return;
    setDirectory(InDialogFolder(typed));
    if (QLineEdit* nameField = NameField()) nameField->clear();
  }

  // The dialog itself looks for a folder of the typed name in the program's
  // current folder, not in its own, before it adds its suffix: "report"
  // beside a folder "report" opened that folder, or was written without the
  // suffix. A name without a suffix is a file of the dialog's type wherever
  // it is typed.
  void GiveTheNameTheSuffix(const QString& typed) {
    if (defaultSuffix().isEmpty() || QFileInfo(typed).fileName().contains(QLatin1Char('.'))) return;
    QLineEdit* nameField = NameField();
    if (!nameField) return;
    nameField->setText(typed + QLatin1Char('.') + defaultSuffix());
    // Typing may have selected a folder of the name in the listing, and a
    // selection there is what the dialog chooses before the typed name.
    for (const char* name : {"listView", "treeView"})
      if (auto* view = findChild<QAbstractItemView*>(name); view && view->selectionModel())
        view->selectionModel()->clearSelection();
  }

  // A pattern of one of the offered entries selects that entry; any other
  // narrows the listing until the next entry is chosen.
  void ApplyPattern(const QString& pattern) {
    for (const QString& filter : nameFilters())
      if (PatternsOfFilter(filter).contains(pattern, Qt::CaseInsensitive)) {
        selectNameFilter(filter);
        return;
      }
    if (auto* model = findChild<QFileSystemModel*>()) model->setNameFilters({pattern});
  }
};

}  // namespace

bool IsFileNamePattern(const QString& name) {
  return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')) ||
         name.contains(QLatin1Char('['));
}

QString ExecuteSaveFileDialog(QWidget* parent, const TSaveFileRequest& request,
                              QString* chosenFilter) {
  TSaveFileDialog dialog(parent);
  dialog.setObjectName(request.ObjectName);
  if (!request.Title.isEmpty()) dialog.setWindowTitle(request.Title);
  dialog.setNameFilters(request.NameFilters);
  if (!request.SelectedNameFilter.isEmpty()) dialog.selectNameFilter(request.SelectedNameFilter);
  dialog.setDefaultSuffix(request.DefaultSuffix);
  // Without a folder of its own the name goes to the dialog's last folder;
  // never used, the dialog opens where it always did.
  const QString initialName = ExpandHome(request.InitialName);
  const QString lastFolder = ReadSetting(dialog, FolderName).toString();
  if (!initialName.contains(QLatin1Char('/')) && !lastFolder.isEmpty() &&
      QFileInfo(lastFolder).isDir())
    dialog.setDirectory(lastFolder);
  dialog.selectFile(initialName);
  KeepWindowPlace(dialog, TKeptPlace::kpSize);
  const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
  if (!accepted) return {};
  const QString chosen = dialog.selectedFiles().constFirst();
  // Whatever path led here, a pattern is never written as a file.
  if (IsFileNamePattern(QFileInfo(chosen).fileName())) return {};
  WriteSetting(dialog, FolderName, QFileInfo(chosen).absolutePath());
  return chosen;
}

QString ExpandHome(const QString& fileName) {
  if (fileName == QLatin1String("~")) return QDir::homePath();
  if (fileName.startsWith(QLatin1String("~/"))) return QDir::homePath() + fileName.mid(1);
  return fileName;
}

QString AbbreviateHome(const QString& path) {
  const QString home = QDir::homePath();
  if (path == home) return QStringLiteral("~");
  if (path.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(home.size());
  return path;
}
