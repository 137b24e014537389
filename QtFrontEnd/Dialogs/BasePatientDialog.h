#pragma once

#include "SmartDialog.h"

// The base of the patient dialogs.
class BasePatientDialog : public SmartDialog
{
    Q_OBJECT

public:
    explicit BasePatientDialog(const QString &title);

    // Makes the first patient whose RFID tag is tag the current patient;
    // false when none matches.
    static bool setPatientAttributes(const QString &tag);
};
