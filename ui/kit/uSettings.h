// What the program remembers from one run to the next: each window's size
// and place, each dialog's last choices, each save dialog's last folder and
// whether the fitness monitor was shown. Kept with QSettings in the user's
// configuration folder (~/.config/Visaro/Visaro.conf), under one rule for
// every key: "<objectName of the window>/<name>", where the name is a
// control's objectName for its value, "Geometry" (or "Size") for the
// window's place, "Folder" for a save dialog's last folder.
#pragma once

#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>

class QObject;
class QSettings;
class QWidget;

// The program's settings, or the scratch file UseSettingsFile named.
std::unique_ptr<QSettings> OpenSettings();

// From now on every setting is read from and written to File (an INI file);
// an empty name goes back to the user's own. For tests, which must never
// touch the user's settings.
void UseSettingsFile(const QString& file);

// Forgets every setting of the file in use.
void ClearSettings();

// The key of Name for Owner: "<Owner's objectName>/<Name>".
QString SettingKey(const QObject& owner, const QString& name);
QVariant ReadSetting(const QObject& owner, const QString& name, const QVariant& otherwise = {});
void WriteSetting(const QObject& owner, const QString& name, const QVariant& value);

enum class TKeptPlace {
  // Where the window was and how large, as the window system tells it.
  kpSizeAndPlace,
  // Only how large: the window is placed by its own rule (zoom windows
  // cascade beside the main window).
  kpSize,
};

// Gives Window the size (and place) it had when it was last hidden, when
// there is one, and remembers them every time it hides or closes from now
// on. Returns whether anything was remembered.
bool KeepWindowPlace(QWidget& window, TKeptPlace kept = TKeptPlace::kpSizeAndPlace);
// Writes down the places of every open window that keeps its place: the
// program is ending, and a window it takes down does not hide first.
void SavePlacesOfOpenWindows();
// Whether a size and place of Window is remembered.
bool WindowPlaceRemembered(const QWidget& window);

// The values of Controls (combo boxes, spin boxes, check boxes) under
// Window's group, each by its own objectName. Restoring leaves a control
// without a remembered value, or with one it cannot show, as it is.
void RestoreControls(const QWidget& window, std::initializer_list<QWidget*> controls);
void SaveControls(const QWidget& window, std::initializer_list<QWidget*> controls);
