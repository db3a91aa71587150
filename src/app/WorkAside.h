#pragma once

#include <QString>
#include <functional>

class QLabel;
class QProgressBar;

// Runs Work to its end on a thread of its own while the window keeps answering, for work that cannot
// report progress (stretching a password); Bar shows a busy indicator meanwhile, and Words, when given,
// say what goes on (a busy bar shows no text of its own). Work must not touch the window. An exception
// of Work reaches the caller.
void RunAside(const std::function<void()>& Work, QProgressBar* Bar, QLabel* Words = nullptr,
              const QString& Text = QString());
