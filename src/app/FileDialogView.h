#pragma once

#include <QString>

class QFileDialog;
class QModelIndex;

// Shows sizes and dates in the file dialog's detail view the German way, as the rest of the window does,
// whatever language the desktop speaks, and gives the dialog a size at which no column is cut.
void SetGermanFileDetails(QFileDialog* Dialog);

// The text that the detail view shows for Index of a file system model: a size in German units, a date
// as "16.12.2026 14:05", everything else as the model has it.
QString GermanFileDetail(const QModelIndex& Index);
