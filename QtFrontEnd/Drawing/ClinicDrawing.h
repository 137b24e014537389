#pragma once

#include "Drawing.h"

#include <QString>

// The clinic-name banner. It paints nothing on the pane: the control manager
// lays the banner file under the soft keys of stored images.
class ClinicDrawing : public Drawing
{
    Q_OBJECT

public:
    ClinicDrawing(QWidget *parent, QPoint start);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Renders the stored text into the banner file "/tmp/clinicname.jpg"
    // (raw 32-bit ARGB pixels despite the name; the argument is not used).
    void flushToFile(const QString &name);

private:
    QString m_text;
};
