#pragma once

#include "CfgSettingsKey.h"
#include "DialogSoftKey.h"
#include "SoftKeyBar.h"
#include "TGCDialog.h"

// The root soft-key menu of the lid-open interface: frequency, scan
// direction, TGC, dual view, scan options, exam type and user, and the
// service dialog when the debug menu is on. Without a usable probe it offers
// only review, dual view, the user and the service dialog. The key set is
// chosen once, when the menu is built; the shell builds a new one whenever
// the probe or the lid changes.
class HomeMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    HomeMenu();

    // The menus and dialogs opened from its keys lie above it.
    bool doNotDelete() const override { return true; }
    bool acceptsHiddenSequences() const override { return true; }
    bool isScanHome() const override { return true; }

    // A root menu: the next exam starts from it.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    // Opens the review browser from the key in slot index.
    void review(int index);

private:
    void addProbeKeys(bool debug);
    void addNoProbeKeys(bool debug);
};

// Sets SCAN_DIRECTION to one image corner (0 upper left, 1 upper right,
// 2 lower right, 3 lower left). Pressed for the corner in use it only
// beeps: it never steps on to another corner, and it shows no pop-up.
class HKey_Direction : public CfgSettingsKey
{
    Q_OBJECT

public:
    // name: "Direction %1", filled with the corner's arrow.
    HKey_Direction(const QString &name, int value);

    int corner() const { return m_value; }

public Q_SLOTS:
    void clicked() override;

private:
    int m_value;
};

// "TGC": opens the TGC dialog while GAIN may be changed, else only beeps.
class HKey_TGC : public DialogSoftKey<TGCDialog>
{
public:
    HKey_TGC();

    void clicked() override;
};

// The "Freq" keys' pop-up: the entry of FREQUENCY_OPTIONS for the index, in
// MHz when the entry is a whole number of kHz. The list is read at every
// pop-up, so a list the control manager pushes shows at once.
class FreqPopupConvCreator : public PopupDisplayConvCreator
{
public:
    class FreqPopupConverter : public CfgConverter
    {
    public:
        QString convert(int value) override;
    };

    CfgConverter *create() override;
};
