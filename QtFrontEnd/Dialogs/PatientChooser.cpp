#include "PatientChooser.h"

#include "CpfLog.h"
#include "PatientLabels.h"

#include <QComboBox>

void PatientChooser::fill(QComboBox *combo, const QList<PatientQuery::Result> &patients)
{
    const QStringList labels = PatientLabels::distinct(patients);
    for (int i = 0; i < patients.size(); ++i) {
        const PatientQuery::Result &patient = patients.at(i);
        combo->addItem(labels.at(i), patient.idKey.toInt());
        combo->setItemData(combo->count() - 1, patient.name, NameRole);
    }
}

QList<PatientQuery::Result> PatientChooser::rows(PatientQuery &search)
{
    QList<PatientQuery::Result> patients;
    if (search.hasError()) {
        CPF_LOG(ERROR, "PatientChooser") << search.error();
        return patients;
    }
    while (search.next())
        patients << search.result();
    return patients;
}

QString PatientChooser::name(const QComboBox *combo, int index)
{
    return combo && index >= 0 && index < combo->count() ? combo->itemData(index, NameRole).toString() : QString();
}
