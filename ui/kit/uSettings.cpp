/*
 * Reads and writes remembered values through a QSettings opened afresh for each call, so a change
 * of ScratchFile counts from the next access on. KeepWindowPlace hangs a keeper on a window and
 * restores the stored place; from then on the keeper's event filter writes the place back, and
 * SavePlacesOfOpenWindows finds the keepers by name to do the same on request. SaveControls and
 * RestoreControls turn widgets into QVariants and back. Keys are built from object names, so
 * windows and controls need theirs set before these calls.
 */
#include "uSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QWidget>

namespace {

QString ScratchFile;

constexpr const char* GeometryName = "Geometry";
constexpr const char* KeeperName = "WindowPlaceKeeper";
constexpr const char* SizeName = "Size";

// The two kinds write under different keys, so changing a window's kind makes it start without a
// remembered place.
void SavePlace(const QWidget& window, TKeptPlace kept) {
  if (kept == TKeptPlace::kpSizeAndPlace) {
    WriteSetting(window, GeometryName, window.saveGeometry());
    return;
  }
  // A maximised window comes back at the size it had before.
  const bool maximised = window.isMaximized() || window.isFullScreen();
  WriteSetting(window, SizeName, maximised ? window.normalGeometry().size() : window.size());
}

// Lives on a window and writes down its place whenever it hides or closes:
// a dialog that ends, a window closed by the user or by the program's end.
class TWindowPlaceKeeper : public QObject {
 public:
  TWindowPlaceKeeper(QWidget& window, TKeptPlace kept) : QObject(&window), FKept(kept) {
    // The class has no Q_OBJECT, so findChild cannot tell it from other QObjects by type; this
    // name is what finds it.
    setObjectName(KeeperName);
    window.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // A window that closes may send both events; the second write simply replaces the first.
    if ((type == QEvent::Hide || type == QEvent::Close) && watched == parent()) {
      const auto& window = static_cast<const QWidget&>(*watched);
      // A window hides as it is minimised too; its place is the one it
      // will come back to.
      if (!window.isMinimized()) Save();
    }
    // True would swallow the event, and the window would never handle its own hide or close.
    return false;
  }

  void Save() const { SavePlace(static_cast<const QWidget&>(*parent()), FKept); }

 private:
  TKeptPlace FKept;
};

// Text that is not a number leaves a spin box alone, while a number out of range is clamped by
// setValue: 500 in a box that ends at 100 shows 100. The setters emit their usual change signals,
// so slots connected earlier run.
void RestoreControl(QWidget& control, const QVariant& value) {
  if (auto* box = qobject_cast<QComboBox*>(&control)) {
    const QString text = value.toString();
    if (box->isEditable()) {
      box->setCurrentText(text);
    } else if (const int index = box->findText(text); index >= 0) {
      // Entries are stored by text, not index, so a choice survives a reordered list; a text no
      // longer listed changes nothing.
      box->setCurrentIndex(index);
    }
  } else if (auto* spin = qobject_cast<QSpinBox*>(&control)) {
    bool number = false;
    const int remembered = value.toInt(&number);
    if (number) spin->setValue(remembered);
  } else if (auto* doubleSpin = qobject_cast<QDoubleSpinBox*>(&control)) {
    bool number = false;
    const double remembered = value.toDouble(&number);
    if (number) doubleSpin->setValue(remembered);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    if (button->isCheckable()) button->setChecked(value.toBool());
  } else if (auto* line = qobject_cast<QLineEdit*>(&control)) {
    line->setText(value.toString());
  }
}

// The types tested here must match those in RestoreControl, and so must the form of each value.
QVariant ValueOf(const QWidget& control) {
  if (const auto* box = qobject_cast<const QComboBox*>(&control)) return box->currentText();
  if (const auto* spin = qobject_cast<const QSpinBox*>(&control)) return spin->value();
  if (const auto* doubleSpin = qobject_cast<const QDoubleSpinBox*>(&control))
    return doubleSpin->value();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
    return button->isChecked();
  if (const auto* line = qobject_cast<const QLineEdit*>(&control)) return line->text();
  return {};
}

}  // namespace

std::unique_ptr<QSettings> OpenSettings() {
  // The caller's pointer owns the object, and its destruction writes pending changes out.
  if (!ScratchFile.isEmpty()) return std::make_unique<QSettings>(ScratchFile, QSettings::IniFormat);
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Visaro",
                                     "Visaro");
}

void UseSettingsFile(const QString& file) {
  ScratchFile = file;
}

void ClearSettings() {
  OpenSettings()->clear();
}

QString SettingKey(const QObject& owner, const QString& name) {
  return owner.objectName() + QLatin1Char('/') + name;
}

QVariant ReadSetting(const QObject& owner, const QString& name, const QVariant& otherwise) {
  return OpenSettings()->value(SettingKey(owner, name), otherwise);
}

void WriteSetting(const QObject& owner, const QString& name, const QVariant& value) {
  OpenSettings()->setValue(SettingKey(owner, name), value);
}

bool KeepWindowPlace(QWidget& window, TKeptPlace kept) {
  // The window owns the keeper as its child. It is installed before anything is read, so a first
  // run that returns false below still remembers the place later.
  new TWindowPlaceKeeper(window, kept);
  if (kept == TKeptPlace::kpSizeAndPlace) {
    const QByteArray geometry = ReadSetting(window, GeometryName).toByteArray();
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
  }
  const QSize size = ReadSetting(window, SizeName).toSize();
  // A missing entry reads as -1 by -1, which is invalid; isEmpty also turns away a size such as 0
  // by 300.
  if (!size.isValid() || size.isEmpty()) return false;
  window.resize(size);
  return true;
}

void SavePlacesOfOpenWindows() {
  // Hidden windows are skipped because the keeper wrote their place as they hid. Only direct
  // children are searched, so a keeper on a nested dialog is not taken for this window's.
  for (const QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && !window->isMinimized())
      if (const auto* keeper =
              window->findChild<TWindowPlaceKeeper*>(KeeperName, Qt::FindDirectChildrenOnly))
        keeper->Save();
}

bool WindowPlaceRemembered(const QWidget& window) {
  // Looks at the geometry key alone, so a window kept with kpSize gives false.
  return !ReadSetting(window, GeometryName).toByteArray().isEmpty();
}

void RestoreControls(const QWidget& window, std::initializer_list<QWidget*> controls) {
  const std::unique_ptr<QSettings> settings = OpenSettings();
  for (QWidget* control : controls) {
    const QVariant value = settings->value(SettingKey(window, control->objectName()));
    if (value.isValid()) RestoreControl(*control, value);
  }
}

void SaveControls(const QWidget& window, std::initializer_list<QWidget*> controls) {
  const std::unique_ptr<QSettings> settings = OpenSettings();
  for (const QWidget* control : controls)
    settings->setValue(SettingKey(window, control->objectName()), ValueOf(*control));
}
