#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "platform/keystate/KeyState.h"

class QPushButton;
class QWidget;

// The property of a control of the main window that answers Escape itself (the find bar closes on it):
// an Escape within it is that control's, as one that a dialog takes, and no stop of the run.
inline constexpr char OwnsEscapeProperty[] = "OwnsEscape";

// A run of the main window (a batch, a decryption) that the user can stop: Escape pressed in the window
// or seen by the key state, the run's button (which reads "Abbrechen" meanwhile), or closing the window.
// The engine ends a file when it sees Escape, so once a stop is asked for, Escape reads as held down
// until the run ends: the current file is abandoned and no other is started.
class TRunStop : public QObject
{
public:
    TRunStop(QWidget* Window, QPushButton* Button);
    ~TRunStop() override;
    TRunStop(const TRunStop&) = delete;
    TRunStop& operator=(const TRunStop&) = delete;

    void Request() { FState->Requested = true; }
    [[nodiscard]] bool Requested() const { return FState->Requested; }
    QPushButton* Button() const { return FButton; }
    // An Escape that answered a dialog is not a stop: a key held now counts only once let go.
    void IgnoreHeldEscape() { FState->IgnoreHeld = true; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* FWindow;
    QPushButton* FButton;
    QString FCaption;
    struct TState
    {
        bool Requested = false;
        bool IgnoreHeld = false;
    };
    std::shared_ptr<TState> FState; // shared with the key-state source, which may outlive a run
    TKeyStateSource FPrevious;
};

// Makes a run known through Slot for as long as it lasts.
class TCurrentRun
{
public:
    TCurrentRun(TRunStop*& Slot, QWidget* Window, QPushButton* Button) : FStop(Window, Button), FSlot(Slot)
    {
        FSlot = &FStop;
    }
    ~TCurrentRun() { FSlot = nullptr; }
    TCurrentRun(const TCurrentRun&) = delete;
    TCurrentRun& operator=(const TCurrentRun&) = delete;

private:
    TRunStop FStop;
    TRunStop*& FSlot;
};
