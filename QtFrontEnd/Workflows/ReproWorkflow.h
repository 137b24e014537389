#pragma once

#include "BaseWorkflow.h"

#include <QStringList>

// Reproduction checks of a herd: for each animal, entered in the
// reproduction dialog (patient key or an RFID tag), one key classifies it
// into one of four groups, bred or open. The key counts the animal into its
// class, stores an image or a 2 s clip of the view named after the animal
// and the class, and adds a row to the session's results file. On while the
// user option REPRO_WORKFLOW_ENABLED is on and the exam type supports
// "Repro"; the registry may switch it on by name as well.
class ReproWorkflow : public BaseWorkflow
{
    Q_OBJECT

public:
    explicit ReproWorkflow(QObject *parent = nullptr);

    bool setRfidTag(const QString &tag) override;

    // The device path of the last image or clip taken; null before one.
    QString lastFile() const { return m_lastFile; }

private Q_SLOTS:
    bool openWorkflowDialog();
    bool addGroup1();
    bool addGroup2();
    bool addGroup3();
    bool addGroup4();
    bool addBred();
    bool addOpen();
    void handleEnableChanged(QString value);
    void handleSupportedWorkflowChanged(QString value);

protected:
    void addSideBarRows() override;
    void closeDialogs() override;

private:
    bool addValue(Cfg_Settings::SettingId counter, Cfg_Settings::SettingId className);
    // Records a 2 s clip into path; false when the recording was refused or
    // the save failed.
    bool saveClip(const QString &path);

    bool m_optionOn = false;
    bool m_supportedHere = false;
    QString m_lastFile;
};

// One row of the results file "<save folder>/<session>.csv": the time, the
// animal id and the second tag, then every text given with <<; the row is
// written when the writer is destroyed. A new file starts with its title
// block. When the file cannot be read or written, the row is lost and the
// operator is told.
class ReproWorkflowCsv
{
public:
    explicit ReproWorkflowCsv(const QString &session);
    virtual ~ReproWorkflowCsv();

    ReproWorkflowCsv &operator<<(const QString &text);

    bool isOpen() const { return m_isOpen; }
    bool isNew() const { return m_isNew; }
    // The device path of the file.
    QString path() const { return m_path; }

private:
    void reportFailure();

    QString m_path;
    QString m_session;
    QStringList m_fields;
    bool m_isNew = false;
    bool m_isOpen = false;
};
