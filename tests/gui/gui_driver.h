// Drives the real widgets of the tool as a person would: clicks and keys go
// through the window system's path into the window, so modal dialogs hold
// them back exactly as they would hold back a person's.
#ifndef VELD_TESTS_GUI_GUI_DRIVER_H_
#define VELD_TESTS_GUI_GUI_DRIVER_H_

#include <functional>
#include <memory>

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace veld::gui {

// Processes events for `ms` milliseconds.
void Pump(int ms);

// Processes events until `condition` holds or `timeoutMs` has passed; returns
// whether it held.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000);

// Presses and releases `button` at `pos` (the centre when null) of `widget`.
void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton, QPoint pos = QPoint());

// Releases `button` at `pos` of `widget`: the end of a press whose release
// Click could not send yet, because the press opened a modal dialog.
void Release(QWidget* widget, Qt::MouseButton button, QPoint pos);

// Presses `key` in the window of `widget`; the window's focus widget gets it.
void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Runs `action` on the next modal dialog that appears while a command waits in
// its own modal loop. The returned flag turns true once the action ran.
std::shared_ptr<bool> OnNextModal(std::function<void(QWidget*)> action, int timeoutMs = 60000);

// Types `path` into the name field of a file dialog and presses Enter.
void ChooseFile(QWidget* fileDialog, const QString& path);

// The visible image window, or nullptr.
QWidget* ImageWindow();

// The widget of the image window that takes its mouse input, or nullptr.
QWidget* ImageView();

// The pixels that the image window's view shows.
QImage ImageViewPixels();

}  // namespace veld::gui

#endif  // VELD_TESTS_GUI_GUI_DRIVER_H_
