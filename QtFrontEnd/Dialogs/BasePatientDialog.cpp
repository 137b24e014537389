#include "BasePatientDialog.h"

BasePatientDialog::BasePatientDialog(const QString &title) : SmartDialog(title)
{
}

// The patient database keeps no patients yet, so no tag matches.
bool BasePatientDialog::setPatientAttributes(const QString &)
{
    return false;
}
