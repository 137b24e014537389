#pragma once

#include "SmartDialog.h"

class ComboBoxField;
class LineEditField;
class PatientTree;
class QTreeWidgetItem;
class SoftKey;

// The patient search in front of reviewing and exporting: the picked patient
// becomes the current one, then the review browser shows that patient's
// folder, or the export dialog opens. From here a patient's database row is
// also deleted and the current patient's report opened.
class ReviewDialog : public SmartDialog
{
    Q_OBJECT

public:
    enum ExportOrReview { EXPORT = 0, REVIEW = 1 };

    explicit ReviewDialog(ExportOrReview mode);

    // Select picks the highlighted patient; every other key, and a Select
    // that picked nobody, goes to the dialog framework.
    bool keyPress(int key, int step) override;

    ExportOrReview mode() const { return m_mode; }
    LineEditField *patientField() const { return m_patient; }
    LineEditField *ownerField() const { return m_owner; }
    LineEditField *idField() const { return m_id; }
    ComboBoxField *speciesField() const { return m_species; }
    PatientTree *patientTree() const { return m_tree; }
    SoftKey *reportKey() const { return m_reportKey; }

    // The road by which the exam changes: it stays while the exam it
    // starts or ends gives way.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    // Makes the highlighted patient current, then goes on to the review
    // browser or the export dialog; false when no patient was picked.
    bool SelectPatient();
    void itemDoubleClicked(QTreeWidgetItem *item, int column);
    // Deletes the highlighted patient's database row (its files stay).
    void deleteHighlightedPatient();
    // Lists the patients that match the four search fields.
    void dataChanged(QString text);
    // Asks before deleteHighlightedPatient.
    void deleteClicked();
    void reportClicked(int index);
    void backClicked();
    void setPatientKey(QString key);

private:
    QTreeWidgetItem *highlightedRow() const;

    LineEditField *m_patient = nullptr;
    LineEditField *m_owner = nullptr;
    LineEditField *m_id = nullptr;
    ComboBoxField *m_species = nullptr;
    PatientTree *m_tree = nullptr;
    ExportOrReview m_mode;
    SoftKey *m_reportKey = nullptr;
};
