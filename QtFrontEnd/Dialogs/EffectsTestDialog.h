#pragma once

#include "SmartDialog.h"

#include <QList>
#include <QPointer>

class QLabel;

// Tunes on the running unit the colour of the selected drawing and the
// dialogs' text weight, and sets the small-screen interface's text settings.
// The colour and the weight are process-wide values, not settings: they last
// until changed again or the next start.
class EffectsTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    EffectsTestDialog();

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void resetToDefaults();
    void redrawText();
    void setRed(int red);
    void setGreen(int green);
    void setBlue(int blue);
    void setTextBold(QString value);

private:
    void repaintWindow();

    // The labels of the rows from the colour heading on, restyled when the
    // text weight changes.
    QList<QPointer<QLabel>> m_labels;
};
