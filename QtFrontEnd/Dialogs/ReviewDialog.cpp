#include "ReviewDialog.h"

#include "ButtonBar.h"
#include "ComboBoxField.h"
#include "CpfLog.h"
#include "DialogBackKey.h"
#include "DialogSoftKey.h"
#include "ExportFilesDialog.h"
#include "KeyContainer.h"
#include "LineEditField.h"
#include "LoadFileDialog.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientDelete.h"
#include "PatientDialog.h"
#include "PatientQuery.h"
#include "PatientTree.h"
#include "ReportDialog.h"
#include "SaveFileDialog.h"
#include "SaveTarget.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "SpeciesList.h"

#include <QLineEdit>
#include <QTreeWidgetItem>

using S = Cfg_Settings;

ReviewDialog::ReviewDialog(ExportOrReview mode)
    : SmartDialog(QStringLiteral("Review - Patient Search"), DialogField::OPAQUE, true, true), m_mode(mode)
{
    m_patient = AddField(new LineEditField(QStringLiteral("Patient"), QString()), false);
    m_owner = AddField(new LineEditField(QStringLiteral("Owner"), QString()), true);
    m_id = AddField(new LineEditField(QStringLiteral("ID"), QString()), true);
    // The same choices as the patient form, so that every species a patient
    // can be given can be searched for; the empty first one matches all.
    QStringList species{QString()};
    species += SpeciesList(false).split(QLatin1Char(','), Qt::KeepEmptyParts);
    m_species = AddField(new ComboBoxField(S::INVALID, S::INVALID, QStringLiteral("Species"), species, true), true);
    // The list takes the whole width of the window on every screen size.
    m_tree = AddField(new PatientTree, false, Qt::Alignment());
    if (m_tree)
        connect(m_tree, &PatientTree::itemDoubleClicked, this, &ReviewDialog::itemDoubleClicked);

    add(new SignalSoftKey(QStringLiteral("Delete"), this, SLOT(deleteClicked())));
    add(new DialogSoftKey<ExportFilesDialog>(QStringLiteral("Export")));
    m_reportKey = add(new SignalSoftKey(QStringLiteral("Report"), this, SLOT(reportClicked(int))));
    // A report is of a patient of the database: a workflow's session names
    // no such patient.
    m_reportKey->setEnabled(!Settings::value(S::PATIENT_KEY).toString().isEmpty(), false);
    Settings::monitor(S::PATIENT_KEY, this, SLOT(setPatientKey(QString)), false);

    for (LineEditField *field : {m_patient, m_owner, m_id}) {
        if (field)
            connect(field->lineEdit(), &QLineEdit::textEdited, this, &ReviewDialog::dataChanged);
    }
    if (m_species)
        connect(m_species, qOverload<QString>(&ComboBoxField::valueChanged), this, &ReviewDialog::dataChanged);
    if (DialogBackKey *back = backKey())
        connect(back, &SoftKey::click, this, &ReviewDialog::backClicked);

    dataChanged(QString());
}

bool ReviewDialog::keyPress(int key, int step)
{
    if (key == KeyContainer::Key_Select && SelectPatient())
        return true;
    return SmartDialog::keyPress(key, step);
}

QTreeWidgetItem *ReviewDialog::highlightedRow() const
{
    return m_tree ? m_tree->tree()->currentItem() : nullptr;
}

bool ReviewDialog::SelectPatient()
{
    QTreeWidgetItem *row = highlightedRow();
    if (!row)
        return false;
    PatientQuery query(row->text(0).toInt());
    if (query.hasError()) {
        CPF_LOG(DEBUG, "ReviewDialog") << query.error();
        return false;
    }
    if (!query.next())
        return false;
    // LAST_LOAD_DIR is the file the browser last loaded; the browser is
    // pointed at the picked patient's folder directly.
    SaveTarget::choosePatient(query.result(), true);

    if (m_mode == REVIEW) {
        close(true);
        if (auto *browser = ButtonBar::Instance()->Find<LoadFileDialog>()) {
            QString root = SaveFileDialog::rootDir();
            QString start = SaveFileDialog::saveDir(QString(), false);
            QString label;
            browser->setDirDuringSearch(root, start, label);
        }
    } else {
        // The export dialog this search was opened from lists the previous
        // patient's folder, and while it is on the stack a second one would
        // be refused: the new one takes its place, above this dialog.
        ButtonBar::Instance()->DeleteHandlers<ExportFilesDialog>();
        auto *opened = new ExportFilesDialog;
        if (!opened->Install(-1, true))
            opened->deleteLater();
    }
    return true;
}

void ReviewDialog::itemDoubleClicked(QTreeWidgetItem *, int)
{
    SelectPatient();
}

void ReviewDialog::dataChanged(QString)
{
    if (!m_tree)
        return;
    PatientQuery query(true, m_patient ? m_patient->value() : QString(), m_owner ? m_owner->value() : QString(),
        m_id ? m_id->value() : QString(), m_species ? m_species->value() : QString(), QString(), QString());
    if (query.hasError())
        CPF_LOG(DEBUG, "ReviewDialog") << query.error();
    m_tree->tree()->clear();
    while (query.next())
        m_tree->addQueryResult(query.result());
}

void ReviewDialog::deleteClicked()
{
    QTreeWidgetItem *row = highlightedRow();
    if (!row)
        return;
    MessageDialog *question = MessageDialog::createYesNo(
        QStringLiteral("Really Delete Patient '%1'?").arg(row->text(1)), QStringLiteral("Are you sure!"));
    connect(question, &MessageDialog::yes, this, &ReviewDialog::deleteHighlightedPatient);
}

void ReviewDialog::deleteHighlightedPatient()
{
    QTreeWidgetItem *row = highlightedRow();
    if (!row)
        return;
    const int key = row->text(0).toInt();
    PatientDelete remove(key);
    if (remove.hasError()) {
        CPF_LOG(DEBUG, "ReviewDialog") << remove.error();
        return;
    }
    delete row;
    // The exam of a patient that no longer exists ends, as it does when the
    // patient search deletes it: its key must not name a later patient, and
    // its report cannot be shown.
    bool current = false;
    const int currentKey = Settings::value(S::PATIENT_KEY).toString().toInt(&current);
    if (current && currentKey == key)
        PatientDialog::ClearPatient();
}

void ReviewDialog::reportClicked(int index)
{
    ReportDialog::openForCurrentPatient(index);
}

void ReviewDialog::backClicked()
{
    // The browser may be hidden under a review menu; coming back from the
    // search shows it again. This dialog's own window is already closing.
    const QList<SmartDialog *> dialogs = ButtonBar::Instance()->FindAll<SmartDialog>();
    if (dialogs.isEmpty() || dialogs.first() == this)
        return;
    if (MyDialog *window = dialogs.first()->dialogWindow(); window && window->isHidden())
        window->show();
}

void ReviewDialog::setPatientKey(QString key)
{
    if (m_reportKey)
        m_reportKey->setEnabled(!key.isEmpty(), true);
}
