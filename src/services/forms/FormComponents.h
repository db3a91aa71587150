#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

#include "util/String.h"

class QObject;
class QWidget;

// How the widgets of a Qt form stand for the component kinds that receive resource strings.
enum class TComponentKind {
    ckButton,      // QPushButton
    ckSpeedButton, // QToolButton
    ckLabel,       // QLabel
    ckCheckBox,    // QCheckBox
    ckMenuItem,    // QAction, or the QMenu of a submenu
    ckPanel,       // QGroupBox, or a plain QFrame (exactly that class)
    ckTabSheet,    // a page of a QTabWidget or of a QStackedWidget (pages without visible tabs)
    ckOpenDialog,  // QFileDialog
    ckListBox,     // QListWidget
    ckOther
};

// The first kind of the list above that Component is, in that order, so each gets exactly one.
TComponentKind ComponentKind(const QObject* Component);

// The components a form owns, in index order: its descendants in creation order, depth first, that
// carry an object name (the names of the form description). Objects named "qt_…" are Qt's own parts:
// never listed, and looked into only where they hold the form's widgets (tab pages, scroll-area
// contents). The insides of dialogs are theirs, not the form's.
QList<QObject*> OwnedComponents(const QWidget* Form);
// The same list, each entry guarded: a walk whose handlers may free components skips the freed ones.
QList<QPointer<QObject>> GuardedComponents(const QWidget* Form);

// A control is a widget on the form; dialogs and menus are separate windows and are not.
QWidget* AsControl(QObject* Component);

// The "Tag" of a component lives in its dynamic property "Tag"; 0 when it has none.
int ComponentTag(const QObject* Component);
void SetComponentTag(QObject* Component, int Tag);

// Sets the visible text of a component of one of the caption kinds (buttons, labels, check boxes,
// menu items, panels, pages) or the title of a file dialog; other kinds are left alone.
void SetComponentCaption(QObject* Component, TComponentKind Kind, const QString& Text);

// Gives item j of a list box the resource string FirstID + j (empty ones too, and for numbers beyond
// the integer range), so the list keeps its number of items. Item j is the item in row j before the
// first text changes, also in a list that sorts itself.
void SetListItemStrings(QObject* ListBox, int FirstID, const std::function<String(int)>& ResString);
