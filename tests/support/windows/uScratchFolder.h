// A fresh, empty folder that is the current folder while it lives, for tests
// of windows that read and write files relative to the current folder.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

class TScratchFolder {
 public:
  TScratchFolder() : FPrevious(QDir::currentPath()) {
    FCurrent = FFolder.isValid() && QDir::setCurrent(FFolder.path());
  }
  // The folder current before comes back first, then the folder goes.
  ~TScratchFolder() { QDir::setCurrent(FPrevious); }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  // Whether the folder was made and made current; a test asserts it first.
  bool IsCurrent() const { return FCurrent; }
  QString Path() const { return FFolder.path(); }
  QString FilePath(const QString& name) const { return FFolder.filePath(name); }

 private:
  QString FPrevious;
  QTemporaryDir FFolder;
  bool FCurrent = false;
};
