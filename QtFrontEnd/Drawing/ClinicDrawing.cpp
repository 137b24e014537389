#include "ClinicDrawing.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "Veltrin.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

ClinicDrawing::ClinicDrawing(QWidget *parent, QPoint start) : Drawing(parent, start)
{
    setVisible(false);
}

void ClinicDrawing::setText(const QString &text)
{
    m_text = text;
}

void ClinicDrawing::flushToFile(const QString &)
{
    const int width = Veltrin::getScreenWidth();
    const int height = Veltrin::getBottomMenuBarHeight();
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        QFont font = painter.font();
        font.setPointSize(18);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, m_text);
    }
    QFile file(DeviceRoot::path(QStringLiteral("/tmp/clinicname.jpg")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        CPF_LOG(ERROR, "ClinicDrawing") << "cannot write the clinic banner: " << file.errorString();
        return;
    }
    // Rows top to bottom, each pixel's ARGB word in little-endian byte order.
    for (int y = 0; y < height; ++y) {
        QByteArray row(width * 4, Qt::Uninitialized);
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            qToLittleEndian<quint32>(pixels[x], row.data() + 4 * x);
        file.write(row);
    }
}
