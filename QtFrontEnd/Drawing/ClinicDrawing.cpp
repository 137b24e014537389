#include "ClinicDrawing.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "OemConfig.h"
#include "Veltrin.h"
#include "WholeFile.h"

#include <QDate>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <cstdio>

#include <unistd.h>

ClinicDrawing::ClinicDrawing(QWidget *parent, QPoint start)
    : Drawing(parent, start), m_regionCache(parent, RegionCache::UpdateBoundingRect)
{
    Drawing::setVisible(false);
    setStealMousePointer(false);
}

void ClinicDrawing::setText(const QString &text)
{
    m_text = text;
}

QString ClinicDrawing::bannerText() const
{
    // The model's own clinic name, as typed or within a longer text, is
    // shown with the rights notice around the stored text.
    const QString clinic = OemConfig::Instance()->getClinicName();
    if (!clinic.isEmpty() && m_text.contains(clinic))
        return QStringLiteral("COPYRIGHT %1 %2 ALL RIGHTS RESERVED").arg(QDate::currentDate().year()).arg(m_text);
    return m_text;
}

QImage ClinicDrawing::render() const
{
    const int width = Veltrin::getScreenWidth();
    const int height = Veltrin::getBottomMenuBarHeight();
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 0));
    const QString text = bannerText();
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    QFont font = painter.font();
    font.setPointSize(18);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, text);
    return image;
}

bool ClinicDrawing::flushToFile(const QString &)
{
    const QImage image = render();
    QByteArray bytes(qsizetype(image.width()) * image.height() * 4, Qt::Uninitialized);
    // Rows top to bottom, each pixel's ARGB word in little-endian byte order
    // (blue, green, red, alpha).
    char *out = bytes.data();
    for (int y = 0; y < image.height(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, out += 4)
            qToLittleEndian<quint32>(pixels[x], out);
    }
    // Written whole, so that the control manager never reads half a banner
    // (QSaveFile would write through a link planted at the name).
    const QString path = DeviceRoot::path(QStringLiteral("/tmp/clinicname.jpg"));
    QString reason;
    if (!writeWholeFile(path, bytes, &reason)) {
        CPF_LOG(ERROR, "ClinicDrawing") << "cannot write the clinic banner " << path << ": " << reason;
        return false;
    }
    return true;
}

void ClinicDrawing::subPaint(QPainter &)
{
}

QRect ClinicDrawing::boundingRect() const
{
    return QRect();
}
