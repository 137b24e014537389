#pragma once

#include "BScanDialog.h"

class EnumField;

// The scan settings of the lid-closed interface: the B-mode scan rows and the
// direction the image is shown in, as four arrows. Opening it writes nothing:
// its two choices that the framework would correct on loading (the direction,
// bound to no setting, and the line density, which the unit may hold as a
// position) show the unit's value and write only what the user chooses.
class SmallUiScanDialog : public BScanDialog
{
    Q_OBJECT

public:
    SmallUiScanDialog();

    // The arrows in the order of their SCAN_DIRECTION numbers, 0 to 3.
    static const QStringList &directions();

    DialogField *AddField(DialogField *field, bool sameRow) override;

public Q_SLOTS:
    // Writes the number of the chosen arrow (0 for any other text).
    void directionChanged(QString text);
    // Writes the chosen line density's text, as the bound row would.
    void lineDensityChanged(QString text);

private:
    // A choice bound to no setting that shows option current (none when out
    // of range) and only then reports the user's choices to slot.
    EnumField *addChoice(
        const QString &label, const QStringList &options, int current, void (SmallUiScanDialog::*slot)(QString));
};
