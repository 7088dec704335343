#include "uSaveFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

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
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && IsFileNamePattern(QFileInfo(files.constFirst()).fileName())) return;
    QFileDialog::accept();
  }

 private:
  QString TypedName() const {
    const auto* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return nameField ? nameField->text().trimmed() : QString();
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

QString ExecuteSaveFileDialog(QWidget* parent, const TSaveFileRequest& request) {
  TSaveFileDialog dialog(parent);
  dialog.setObjectName(request.ObjectName);
  dialog.setNameFilters(request.NameFilters);
  dialog.setDefaultSuffix(request.DefaultSuffix);
  dialog.selectFile(request.InitialName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString chosen = dialog.selectedFiles().constFirst();
  // Whatever path led here, a pattern is never written as a file.
  if (IsFileNamePattern(QFileInfo(chosen).fileName())) return {};
  return chosen;
}
