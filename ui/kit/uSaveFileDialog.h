// The program's save dialogs, for images and for the fitness report. A name
// with wildcard characters is a filter the user typed, never a file to write.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

struct TSaveFileRequest {
  QString ObjectName;
  // Entries such as "JPG Files (*.jpg)"; the first is chosen at the start.
  QStringList NameFilters;
  // What the name field holds when the dialog opens.
  QString InitialName;
  // Appended to a name typed without one; empty appends nothing.
  QString DefaultSuffix;
};

// Whether Name holds a wildcard character ("*", "?" or "[").
bool IsFileNamePattern(const QString& name);

// Asks for the file to write, and before replacing an existing one. Enter on
// a pattern applies it as the name filter and keeps the dialog open. Returns
// the chosen path, or an empty text when the user cancels.
QString ExecuteSaveFileDialog(QWidget* parent, const TSaveFileRequest& request);
