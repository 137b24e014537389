/*
 * Reads patients from a search and lists them in a combo box, with key, name and label parts
 * stored on each entry for later use.
 */
#include "PatientChooser.h"

#include "CpfLog.h"
#include "LeftRightComboBox.h"
#include "PatientLabels.h"

#include <QComboBox>

void PatientChooser::fill(QComboBox *combo, const QList<PatientQuery::Result> &patients)
{
    // Made for the whole list at once, since a label depends on the other patients; labels and
    // patients share one index.
    const QList<LabelParts> labels = PatientLabels::parts(patients);
    for (int i = 0; i < patients.size(); ++i) {
        const PatientQuery::Result &patient = patients.at(i);
        combo->addItem(labels.at(i).text(), patient.idKey.toInt());
        // The box may hold entries already: after two of them, the first patient is item 2, not 0.
        const int item = combo->count() - 1;
        combo->setItemData(item, patient.name, NameRole);
        // A box narrower than the label shortens it where it tells least.
        combo->setItemData(item, labels.at(i).toList(), LeftRightComboBox::LabelPartsRole);
        combo->setItemData(item, PatientLabels::lastResort(patient).toList(), LeftRightComboBox::LastResortRole);
    }
}

QList<PatientQuery::Result> PatientChooser::rows(PatientQuery &search)
{
    QList<PatientQuery::Result> patients;
    if (search.hasError()) {
        // Callers get the same empty list as for no match; only the log tells the difference.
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
