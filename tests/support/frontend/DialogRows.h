#pragma once

#include <QString>

class SmartDialog;

// Moves the focus down through every row of dialog with the keypad's Down
// key, until it comes round to the row it started on: the window must end
// above the soft-key bar and each focused row lie wholly in the visible part
// of the rows.
// Empty when so, else what was wrong.
QString walkRowsDown(SmartDialog *dialog);
