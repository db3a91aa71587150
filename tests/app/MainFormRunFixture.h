#pragma once

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "MainFormFixture.h"
#include "platform/desktop/TerminationRequest.h"

// The main window's runs: stopping one half way, dropping files on it.

inline const QString Button1Caption = QStringLiteral("TXT-Dateiliste laden und verschlüsseln");
inline const QString WrongPassword = QStringLiteral("Das Passwort ist falsch oder die Datei ist beschädigt.");

// SIGTERM reaches the window as it does in the program; the bridge is installed once per process.
inline void ForwardTerminationToTheWindow()
{
    static const bool Installed = [] {
        HandleTerminationRequests([] {
            if (MainForm != nullptr) {
                MainForm->TerminationRequested();
            }
        });
        return true;
    }();
    (void)Installed;
}

class TMainFormRunTest : public TMainFormTest
{
protected:
    // Runs Action once, from the window's own event handling, while the first file's bar is part way.
    void WhileFirstFileRuns(std::function<void()> Action, const char* BarName = "ProgressBar1")
    {
        FWatch = std::make_unique<QTimer>();
        QObject::connect(FWatch.get(), &QTimer::timeout, [this, BarName, Action = std::move(Action)] {
            auto* Bar = Control<QProgressBar>(BarName);
            if (Bar->value() > 0 && Bar->value() < Bar->maximum()) {
                FWatch->stop();
                FActedMidFile = true;
                Action();
            }
        });
        FWatch->start(1);
    }
    bool ActedMidFile() const { return FActedMidFile; }

    // Drops Paths on the window as a file manager would; true when the window took them.
    bool Drop(const QStringList& Paths)
    {
        QMimeData Data;
        QList<QUrl> Urls;
        for (const QString& Path : Paths) {
            Urls << QUrl::fromLocalFile(Path);
        }
        Data.setUrls(Urls);
        QDragEnterEvent Enter(QPoint(20, 20), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Main.get(), &Enter);
        if (!Enter.isAccepted()) {
            return false;
        }
        QDropEvent Dropped(QPointF(20, 20), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Main.get(), &Dropped);
        return Dropped.isAccepted();
    }

    QString Path(const char* Name) const { return ToQString(Dir / Name); }

private:
    std::unique_ptr<QTimer> FWatch;
    bool FActedMidFile = false;
};
