#include "BasePatientDialog.h"

#include "CpfLog.h"
#include "CurrentPatient_p.h"
#include "Settings.h"

namespace {

// Publishes the first row of query, if any.
bool chooseFirstRow(PatientQuery &query)
{
    if (query.hasError()) {
        CPF_LOG(ERROR, "BasePatientDialog") << query.error();
        return false;
    }
    if (!query.next())
        return false;
    return BasePatientDialog::setPatientAttributes(query.result());
}

} // namespace

BasePatientDialog::BasePatientDialog(const QString &title) : SmartDialog(title)
{
}

bool BasePatientDialog::setPatientAttributes(PatientQuery::Result record)
{
    writeCurrentPatient(record, false);
    return true;
}

bool BasePatientDialog::setPatientAttributes(int idKey)
{
    PatientQuery query(idKey);
    return chooseFirstRow(query);
}

bool BasePatientDialog::setPatientAttributes(QString rfidTag)
{
    // The query by an empty tag has no condition and would answer every
    // patient: an unprogrammed tag must not choose an arbitrary animal.
    if (rfidTag.isEmpty())
        return false;
    PatientQuery query(rfidTag);
    return chooseFirstRow(query);
}

bool BasePatientDialog::SelectPatient(int idKey)
{
    if (!setPatientAttributes(idKey))
        return false;
    deleteLater();
    return true;
}
