#pragma once

#include "SmartDialog.h"

class SliderField;

// The "Scan Options" dialog of the live B-mode image: a column of
// setting-bound rows, and a block of advanced acoustic rows when
// ADVANCED_SCAN_OPTIONS asks for it. The B-mode rows are shared with the
// dialogs built on the protected constructor, which add them through the
// field hook so that each can place them its own way.
//
// The hook AddField(field, sameRow) hides the framework's
// AddField(field, sameRow, alignment) on purpose: inside this class and its
// subclasses a two-argument call always reaches the hook, and the framework
// is reached only as SmartDialog::AddField(...). A using-declaration would
// let the framework's template win every call with a concrete field type.
class BScanDialog : public SmartDialog
{
    Q_OBJECT

public:
    BScanDialog();

    // Adds the sixteen B-mode rows through the field hook. Called by the
    // most-derived constructor: from a base constructor the virtual call
    // would never reach a subclass's hook.
    virtual void AddScanFields();
    // The field hook: a left-aligned row (or column with sameRow) of the
    // framework's form by default.
    virtual DialogField *AddField(DialogField *field, bool sameRow);

    // The Gaussian window's sigma slider; null unless that row is shown.
    SliderField *sigmaSlider() const { return m_sigma; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

protected:
    // Only the dialog frame (not full size, just above the soft-key bar):
    // the subclass adds the scan rows and its own rows and keys.
    BScanDialog(const QString &title, DialogField::Opacity opacity);

private Q_SLOTS:
    // Enables the sigma slider for the Gaussian window only.
    void handleWinChanged(int index);

private:
    void normaliseLineDensity();
    void addAdvancedFields();

    SliderField *m_sigma = nullptr;
};
