#pragma once

#include "Drawing.h"
#include "RegionCache.h"

#include <QString>

class QImage;

// The clinic-name banner. It paints nothing on the pane: it is rendered into
// the banner file that the control manager lays under stored images.
class ClinicDrawing : public Drawing
{
    Q_OBJECT

public:
    ClinicDrawing(QWidget *parent, QPoint start);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // The text the banner shows: the rights notice around the stored text
    // when it contains the model's clinic name (case-sensitive), else the
    // stored text.
    QString bannerText() const;
    // The banner as written: screen width by soft-key bar height, opaque
    // black with the stored text (or the rights notice around it) in white.
    QImage render() const;
    // Renders the stored text into "/tmp/clinicname.jpg" (raw ARGB pixels
    // despite the name; the argument is not used). The file is replaced
    // whole or not at all; false when it could not be written.
    bool flushToFile(const QString &name);

    void subPaint(QPainter &painter) override;
    QRect boundingRect() const override;

private:
    RegionCache m_regionCache;
    QString m_text;
};
