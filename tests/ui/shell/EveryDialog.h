#pragma once

#include <QString>

class QDevCfgLink;
class QDialog;
class QWidget;
class VelHalApi;

// The program's dialogs by name, built over the main window as the pages open them, for the tests that look at
// every window (texts, titles, keyboard, their fit to the screen).
namespace EveryDialog {

// What the dialogs are built with.
struct Context
{
    QWidget *window = nullptr; // the main window, their parent
    VelHalApi *api = nullptr;
    QDevCfgLink *link = nullptr;
    QString recording; // a recording file for the player
    QString folder; // a folder for the folder-path notice
    QString serial; // the station the device dialogs and the placement editor open for
};

// The names this knows, in the order the tests list them.
const char *const Names[] = { "add terminal", "player",      "recording export", "folder path",      "site history",
                              "site export",  "site import", "placement list",   "placement editor", "monitor window",
                              "base station", "repeater",    "controller",       "talk terminal",    "interface" };

// The dialog of that name, shown and deleted when closed; null for a name it does not know.
QDialog *build(const QString &which, const Context &context);

} // namespace EveryDialog
