#include "uSaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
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
    if (IsFileNamePattern(typed)) {
      ApplyPattern(typed);
      return;
    }
    GiveFolderNameTheSuffix(typed);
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

  // The dialog would open a folder of the typed name ("report" beside a
  // folder "report"), where the user meant the file of this type; a folder
  // is still opened by a double-click or with a "/" after its name.
  void GiveFolderNameTheSuffix(const QString& typed) {
    if (defaultSuffix().isEmpty() || typed.isEmpty() || typed.endsWith(QLatin1Char('/')) ||
        QFileInfo(typed).fileName().contains(QLatin1Char('.')))
      return;
    if (!QFileInfo(directory().absoluteFilePath(ExpandHome(typed))).isDir()) return;
    if (QLineEdit* nameField = NameField())
      nameField->setText(typed + QLatin1Char('.') + defaultSuffix());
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
