#pragma once

// The generated code of a TreeField subclass needs the whole tree type.
#include "NavigableTreeWidget.h"
#include "PatientQuery.h"
#include "TreeField.h"

class QTreeWidgetItem;

// The list of patients of the review dialog: one flat row per patient, in the
// order added. (The search dialog's list reads its rows as they are scrolled
// into view: PatientListField.) Column 0 holds the hidden key by which the
// dialogs find a row's patient; column 1 its name.
class PatientTree : public TreeField
{
    Q_OBJECT

public:
    PatientTree();

    // Appends record's row; the tree owns the item.
    QTreeWidgetItem *addQueryResult(const PatientQuery::Result &record);
};
