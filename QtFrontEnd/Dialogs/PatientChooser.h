#pragma once

#include "PatientQuery.h"

#include <QList>
#include <QString>
#include <QtCore/qnamespace.h>

class QComboBox;

// A combo box from which the vet chooses a patient. Each entry shows what
// tells its patient apart from the others listed (PatientLabels), also where
// the box is narrower than the label (the label's parts and last resort go
// with it, LeftRightComboBox), and keeps beside it the patient's key (the
// item data) and name: the unit acts on the key, and the patient's folder is
// named by the name, never by the text shown.
class PatientChooser
{
public:
    static constexpr int NameRole = Qt::UserRole + 1;

    // Adds one entry per patient, in the order given.
    static void fill(QComboBox *combo, const QList<PatientQuery::Result> &patients);
    // Every patient a search gives, in its order; empty when it fails.
    static QList<PatientQuery::Result> rows(PatientQuery &search);
    // The name of the patient at index; empty for none.
    static QString name(const QComboBox *combo, int index);
};
