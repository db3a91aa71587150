#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// A box's buttons read "Ok" and "Abbruch", as in the prompt and the options, not Qt's "OK" and
// "Abbrechen".
void UseOwnButtonCaptions(QMessageBox& Box);

// A warning box over Parent titled with Parent's title: Text, then the file's name and the reason as
// its detail. The box is wide enough for its whole title and, as far as the screen allows, for each line
// of its text unbroken. With Offer, a second button of that caption stands beside Ok (which stays the
// default and Escape's); true when the user chose it.
bool ShowFileMessage(QWidget* Parent, const QString& Text, const QString& FileName, const QString& Reason,
                     const QString& Offer = QString());
