#pragma once

// The generated code of a TreeField subclass needs the whole tree type.
#include "NavigableTreeWidget.h"
#include "PatientQuery.h"
#include "TreeField.h"

class QTreeWidgetItem;

// The list of patients of the search and review dialogs: one flat row per
// patient, in the order added. Column 0 holds the hidden key by which the
// dialogs find a row's patient; column 1 its name.
class PatientTree : public TreeField
{
    Q_OBJECT

public:
    PatientTree();

    // Appends record's row; the tree owns the item.
    QTreeWidgetItem *addQueryResult(const PatientQuery::Result &record);
};
