#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>

// Answers the program's dialogs as a person would, from inside the loops that show them.
// Steps are taken in order, each by the object name of the window it waits for. Message boxes are
// read and confirmed whenever they appear; any other dialog that no step waits for is cancelled and
// noted, so that a wrong turn ends the workflow instead of hanging the test.
class TDialogDriver : public QObject
{
public:
    using TAction = std::function<void(QWidget* Window)>;

    TDialogDriver()
    {
        connect(&FTimer, &QTimer::timeout, this, &TDialogDriver::Poll);
        FTimer.start(5);
    }

    void Expect(const QString& WindowName, TAction Action) { FSteps.push_back({WindowName, std::move(Action)}); }
    bool AllStepsTaken() const { return FSteps.empty(); }

    QStringList Messages;   // texts of the message boxes seen, in order
    QStringList Unexpected; // names of the dialogs that appeared without a step
    // Runs while a message box is open, before it is confirmed.
    std::function<void(const QString& Text)> OnMessage;
    // The caption of the button that answers message boxes where they offer it; Ok otherwise.
    QString MessageButton;

private:
    struct TStep
    {
        QString WindowName;
        TAction Action;
    };

    void Poll()
    {
        if (FBusy) {
            return;
        }
        FBusy = true;
        for (QWidget* Window : QApplication::topLevelWidgets()) {
            if (!Window->isVisible()) {
                continue;
            }
            if (auto* Box = qobject_cast<QMessageBox*>(Window)) {
                Messages << Box->text();
                if (OnMessage) {
                    OnMessage(Box->text());
                }
                QAbstractButton* Answer = Box->button(QMessageBox::Ok);
                for (QAbstractButton* Offered : Box->buttons()) {
                    if (!MessageButton.isEmpty() && Offered->text() == MessageButton) {
                        Answer = Offered;
                    }
                }
                // A question without Ok, and no answer chosen for it: as the user who presses Escape.
                if (Answer == nullptr) {
                    Answer = Box->escapeButton();
                }
                if (Answer != nullptr) {
                    Answer->click();
                }
                break;
            }
            if (!FSteps.empty() && Window->objectName() == FSteps.front().WindowName) {
                TStep Step = std::move(FSteps.front());
                FSteps.pop_front();
                Step.Action(Window);
                break;
            }
            if (auto* Dialog = qobject_cast<QDialog*>(Window)) {
                Unexpected << Dialog->objectName();
                Dialog->reject();
                break;
            }
        }
        FBusy = false;
    }

    QTimer FTimer;
    std::deque<TStep> FSteps;
    bool FBusy = false;
};

// ---- Actions --------------------------------------------------------------------------------------------

// Types the names into the file name field of an open-file dialog and presses its Open button.
inline TDialogDriver::TAction ChooseFiles(const QString& Folder, const QStringList& Names)
{
    return [Folder, Names](QWidget* Window) {
        auto* Dialog = qobject_cast<QFileDialog*>(Window);
        Dialog->setDirectory(Folder);
        // A selection left in the file views from an earlier run would win over the typed names.
        for (QAbstractItemView* View : Dialog->findChildren<QAbstractItemView*>()) {
            View->clearSelection();
        }
        QString Typed;
        if (Names.size() == 1) {
            Typed = Names.first();
        } else {
            for (const QString& Name : Names) {
                Typed += QStringLiteral("\"%1\" ").arg(Name);
            }
        }
        Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(Typed);
        static_cast<QDialog*>(Dialog)->accept(); // the Open button
    };
}

inline TDialogDriver::TAction CancelDialog()
{
    return [](QWidget* Window) { qobject_cast<QDialog*>(Window)->reject(); };
}

enum class TAnswer { anOkButton, anEnter, anEscape, anAbbruchButton, anCloseBox };

inline void EndPrompt(QWidget* Window, TAnswer Answer)
{
    auto* Edit = Window->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    switch (Answer) {
    case TAnswer::anOkButton:
        QTest::mouseClick(Window->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        break;
    case TAnswer::anEnter:
        QTest::keyClick(Edit, Qt::Key_Return);
        break;
    case TAnswer::anEscape:
        QTest::keyClick(Edit, Qt::Key_Escape);
        break;
    case TAnswer::anAbbruchButton:
        QTest::mouseClick(Window->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
        break;
    case TAnswer::anCloseBox:
        Window->close();
        break;
    }
}

// Types Text key by key; characters beyond ASCII arrive as key events carrying their text.
inline void TypeText(QWidget* Control, const QString& Text)
{
    for (QChar Character : Text) {
        if (Character.unicode() < 128) {
            QTest::keyClick(Control, Character.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, Control, Qt::Key_unknown, QString(Character), Qt::NoModifier);
        }
    }
}

// Replaces the prompt's text by Typed (select all, type) and ends the prompt.
inline TDialogDriver::TAction TypePassword(const QString& Typed, TAnswer Answer = TAnswer::anOkButton)
{
    return [Typed, Answer](QWidget* Window) {
        auto* Edit = Window->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
        if (Typed.isEmpty()) {
            QTest::keyClick(Edit, Qt::Key_Backspace);
        } else {
            TypeText(Edit, Typed);
        }
        EndPrompt(Window, Answer);
    };
}

// Confirms the prompt as it was prefilled.
inline TDialogDriver::TAction KeepPassword(TAnswer Answer = TAnswer::anEnter)
{
    return [Answer](QWidget* Window) { EndPrompt(Window, Answer); };
}
