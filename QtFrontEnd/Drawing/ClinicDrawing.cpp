#include "ClinicDrawing.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "OemConfig.h"
#include "Veltrin.h"

#include <QDate>
#include <QImage>
#include <QPainter>
#include <QTemporaryFile>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    // Written beside the banner, synced and renamed over it once complete:
    // the control manager never reads half a banner, a link planted at the
    // name is replaced rather than followed (rename works on the name, where
    // QSaveFile would write through the link), and a failed write leaves the
    // previous banner whole.
    const QString path = DeviceRoot::path(QStringLiteral("/tmp/clinicname.jpg"));
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    QString reason;
    if (!file.open())
        reason = file.errorString();
    else if (file.write(bytes) != bytes.size() || !file.flush())
        reason = file.errorString();
    else if (::fsync(file.handle()) != 0)
        reason = QString::fromLocal8Bit(strerror(errno));
    else if (!file.setPermissions(
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther))
        reason = file.errorString();
    else if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        reason = QString::fromLocal8Bit(strerror(errno));
    if (!reason.isEmpty()) {
        CPF_LOG(ERROR, "ClinicDrawing") << "cannot write the clinic banner " << path << ": " << reason;
        return false;
    }
    // Renamed away: nothing left for the temporary file to remove.
    file.setAutoRemove(false);
    return true;
}

void ClinicDrawing::subPaint(QPainter &)
{
}

QRect ClinicDrawing::boundingRect() const
{
    return QRect();
}
