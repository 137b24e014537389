#pragma once

#include "SmartDialog.h"

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>

class ComboBoxField;
class EnumField;
class LineEditField;

// Edits the unit's identity in the boot environment: serial number, hardware
// revision, model (with its keypad selection) and DHCP or a static address.
// A new model also gets its boot picture written into the flash partition
// the boot loader shows it from. Only what differs from the values loaded
// when the dialog was built is written.
class UBootEnvSetupDialog : public SmartDialog
{
    Q_OBJECT

public:
    // One entry of the model list, kept whole as a combo item's data.
    struct ModelDef {
        ModelDef() = default;
        ModelDef(const QString &displayName, const QString &modelId, int keyboardSel)
            : displayName(displayName), modelId(modelId), keyboardSel(keyboardSel), valid(true)
        {
        }

        QString displayName;
        QString modelId;
        int keyboardSel = -1;
        bool valid = false;
    };

    UBootEnvSetupDialog();

    // Fills the rows from the boot environment; false when a required
    // variable cannot be read (the rows after it stay empty).
    bool loadFromUboot();
    // Refills Model: every model with showAll, or with no known keypad
    // selection, else only those of keyboardSel. Selects modelId (any case),
    // or the entry selected before when modelId is empty, else the first.
    void populateModelField(bool showAll, int keyboardSel, const QString &modelId);
    // The selected entry; an invalid one when nothing valid is selected.
    ModelDef getSelectedModelDef() const;
    void updateIpUiState();

    const QList<ModelDef> &models() const { return m_models; }
    LineEditField *serialField() const;
    LineEditField *revisionField() const;
    EnumField *allModelsField() const;
    ComboBoxField *modelField() const;
    EnumField *ipModeField() const;
    LineEditField *staticIpField() const;

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

private Q_SLOTS:
    void handleAllModelsChanged(const QString &value);
    void handleIpModeChanged(const QString &value);
    void handleUpdateClicked();

private:
    // Writes the boot picture of modelId; on failure error holds why.
    static bool writeSplash(const QString &modelId, QString &error);
    static void reportError(const QString &text);
    static void showSummary();

    QList<ModelDef> m_models;
    QPointer<LineEditField> m_serial;
    QPointer<LineEditField> m_revision;
    QPointer<EnumField> m_allModels;
    QPointer<ComboBoxField> m_model;
    QPointer<EnumField> m_ipMode;
    QPointer<LineEditField> m_staticIp;

    // As loaded when the dialog was built: what "changed" is measured
    // against for the dialog's whole life.
    QString m_loadedSerial;
    QString m_loadedRevision;
    QString m_loadedModelId;
    QString m_loadedIpAddress;
    int m_loadedKeyboardSel = -1;
};

Q_DECLARE_METATYPE(UBootEnvSetupDialog::ModelDef)
