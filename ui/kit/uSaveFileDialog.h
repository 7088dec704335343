// The program's save dialogs, for images, animations and the fitness report.
// A name with wildcard characters is a filter the user typed, never a file
// to write. Each dialog starts in the folder it was last used in.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

struct TSaveFileRequest {
  // Also the group under which the dialog's last folder is remembered.
  QString ObjectName;
  // Entries such as "JPG Files (*.jpg)".
  QStringList NameFilters;
  // What the name field holds when the dialog opens; a name with a folder
  // opens the dialog there instead of in its last folder.
  QString InitialName;
  // Appended to a name typed without one; empty appends nothing.
  QString DefaultSuffix;
  // The entry chosen at the start; empty for the first.
  QString SelectedNameFilter = {};
  QString Title = {};
};

// Whether Name holds a wildcard character ("*", "?" or "[").
bool IsFileNamePattern(const QString& name);

// Asks for the file to write, and before replacing an existing one. Enter on
// a pattern applies it as the name filter and keeps the dialog open. A name
// typed without a suffix is a file even where a folder of that name exists,
// when the dialog has a default suffix. Returns the chosen path, or an empty
// text when the user cancels; ChosenFilter, when given, receives the entry
// of the filter chosen last.
QString ExecuteSaveFileDialog(QWidget* parent, const TSaveFileRequest& request,
                              QString* chosenFilter = nullptr);

// A file name as typed: "~" and "~/..." stand for the home folder.
QString ExpandHome(const QString& fileName);
// A path for the user to read: the home folder shown as "~".
QString AbbreviateHome(const QString& path);
