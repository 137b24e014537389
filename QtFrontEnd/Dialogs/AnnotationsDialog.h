#pragma once

#include "SmartDialog.h"

#include <QList>

class CheckboxField;

// The annotations dialog: edits the 30 stored annotation texts and chooses
// which rows of them the annotation menu offers. Each column is one row of
// texts under its check box; the texts store themselves when edited, and
// every change of a box stores the whole mask (ANNOTATION_ROWS_ENABLED).
class AnnotationsDialog : public SmartDialog
{
    Q_OBJECT

public:
    AnnotationsDialog();

    // The box of each row of texts, in row order (the dialog owns them).
    const QList<CheckboxField *> &rowBoxes() const { return m_rowBoxes; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    // Stores the mask of the checked rows; the state is not used.
    void rowCheck(int state);

private:
    QList<CheckboxField *> m_rowBoxes;
};
