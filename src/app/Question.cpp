/*
 * Builds a modal message box from a list of captions and maps the clicked button back to its
 * index.
 */
#include "app/Question.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <vector>

// Buttons must not be empty, and Escape must be a valid index into it.
int AskQuestion(QWidget* Owner, const QString& Text, const QStringList& Buttons, int Escape)
{
    QMessageBox Box(QMessageBox::Question, Owner->windowTitle(), Text, QMessageBox::NoButton, Owner);
    Box.setObjectName(QStringLiteral("MessageBox"));
    std::vector<QPushButton*> Pressable;
    for (int I = 0; I < Buttons.size(); ++I) {
        // With three captions and Escape 2, the roles are accept, destructive, reject.
        const QMessageBox::ButtonRole Role = I == 0        ? QMessageBox::AcceptRole
                                             : I == Escape ? QMessageBox::RejectRole
                                                           : QMessageBox::DestructiveRole;
        Pressable.push_back(Box.addButton(Buttons[I], Role));
    }
    Box.setDefaultButton(Pressable.front());
    Box.setEscapeButton(Pressable[static_cast<size_t>(Escape)]);
    Box.exec();
    // For custom buttons exec() returns an opaque value, so the pointers are compared.
    for (size_t I = 0; I < Pressable.size(); ++I)
        if (Box.clickedButton() == Pressable[I])
            return static_cast<int>(I);
    return Escape;
}
