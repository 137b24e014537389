#pragma once

#include "SmartDialog.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class CheckboxField;
class ComboBoxField;
class QCheckBox;
class QFormLayout;
class QSignalMapper;
class QWidget;

// Chooses the image chain the imaging side builds at the next start (with
// its optional arguments) and the component whose frame rate is monitored.
class IlcTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    IlcTestDialog();

    // Up and Down also walk the argument check boxes; Return ticks one.
    bool keyPress(int key, int step) override;

    QString chosenChain() const { return m_chain; }
    QStringList selectedArguments() const { return m_selected; }
    // The argument check boxes of the chosen chain, top to bottom.
    QList<QCheckBox *> argumentBoxes() const;

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

private Q_SLOTS:
    void changeIlcChain(const QString &chain);
    void applyClicked();
    void cancelClicked();
    void resetUBootEnv();
    void optionChanged(const QString &name);
    void setFrameRateMeasureComp(const QString &component);
    void setStoreFrameRateMeasureComp(const bool &store);

private:
    bool m_store = false;
    QWidget *m_argumentPanel = nullptr;
    QFormLayout *m_arguments = nullptr;
    QSignalMapper *m_mapper = nullptr;
    QStringList m_selected;
    QString m_chain;
    QString m_component; // null: none set
    QPointer<ComboBoxField> m_chainField;
};

// Empties layout: every widget and nested layout in it is deleted.
void removeFromLayout(QLayout *layout);
