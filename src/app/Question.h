#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Asks Text over Owner in a question box titled as the owner, with one button per caption in Buttons:
// the first is the default, and the one at Escape answers Escape and the close box too. Returns the index
// of the button pressed.
int AskQuestion(QWidget* Owner, const QString& Text, const QStringList& Buttons, int Escape);
