#pragma once

#include "BaseWorkflow.h"

// Carcass-merit scanning of live animals: per animal, entered in the
// carcass-merit dialog, R, U and P each store a numbered screenshot named
// after the animal and the kind; N checks the required numbers and opens the
// dialog for the next animal. While on, Auto is refused and Save works only
// when the control manager allows saving here.
class CarcassWorkflow : public BaseWorkflow
{
    Q_OBJECT

public:
    explicit CarcassWorkflow(QObject *parent = nullptr);

    bool setRfidTag(const QString &tag) override;

    // The short counts of N's question, "1/2 R, 0/1 P"; empty when none is short.
    static QString shortCounts(const int (&counts)[3], const int (&required)[3]);

Q_SIGNALS:
    void updateWeightLabel(QString text);

private Q_SLOTS:
    bool handleSaveKey();
    bool rejectKey();
    bool nextAnimal();
    bool incrementR();
    bool incrementU();
    bool incrementP();
    void handleSaveEnableChange(QString value);
    // PATIENT_WEIGHT is the typed text ("72.5").
    void handleWeightChange(QString weight);
    // A session that ended leaves no animal's counts: the rows hide until
    // the next animal is accepted.
    void handleSessionChange(QString session);

protected:
    void addSideBarRows() override;
    void closeDialogs() override;

private:
    bool incrementCount(const QString &kind, Cfg_Settings::SettingId countSetting);

    bool m_saveAllowed = false;
    // The weight row's text as last sent (a null text hides the row).
    QString m_weightText = QStringLiteral("");
};
