// Feeds arbitrary bytes as a keypad description (".keys") to the line reader
// the keypad widget uses: it must never crash, a zone comes only from a line
// that still has five comma-separated fields once its comment and blanks are
// cut, and a picture only from a line naming one. Every zone is bounded by the
// pictures of the device's keypads as the widget bounds it, and placed and
// scaled as the layout does: all of it inside an int.

#include "KeyPadFile.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {
// The keypad pictures (main, side, OEM, Bluetooth), and a 1 x 1 one.
const QSize kPictures[] = {{567, 399}, {191, 594}, {560, 413}, {191, 149}, {1, 1}};

void checkZone(const QRect &zone)
{
    // The edges of the zone as read.
    volatile int edges = zone.right() + zone.bottom();
    (void)edges;
    for (const QSize &picture : kPictures) {
        const QRect bounded = KeyPadFile::zoneOnPicture(zone, picture);
        if (bounded.isEmpty())
            continue;
        const QRect whole(QPoint(0, 0), picture);
        if (!whole.contains(bounded) || !zone.contains(bounded)) {
            std::fprintf(stderr, "zone (%d,%d %dx%d) bounded off the %dx%d picture\n", zone.x(), zone.y(), zone.width(),
                zone.height(), picture.width(), picture.height());
            std::abort();
        }
        // The layout's fractions at twice the picture's size.
        const float x = float(bounded.x()) / float(picture.width()) * float(2 * picture.width());
        const float w = float(bounded.width()) / float(picture.width()) * float(2 * picture.width());
        const QRect placed(int(x), 0, int(w), 1);
        volatile int right = placed.right();
        (void)right;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const KeyPadFile::KeyLookup lookup = [](const QString &name) {
        return name == QLatin1String("Key_Select") ? 0x01000004 : -1;
    };
    for (const QByteArray &raw : content.split('\n')) {
        const QString text = QString::fromUtf8(raw);
        const KeyPadFile::Line line = KeyPadFile::parseLine(text, lookup);

        QString cleaned = text;
        if (const qsizetype comment = text.indexOf(QLatin1String("//")); comment >= 0)
            cleaned.truncate(comment);
        cleaned.remove(QLatin1Char(' ')).remove(QLatin1Char('\r'));
        const bool names = cleaned.contains(QLatin1String("image="), Qt::CaseInsensitive);
        const bool wellFormed = !names && cleaned.count(QLatin1Char(',')) >= 4;

        if ((line.kind == KeyPadFile::Line::Image) != names) {
            std::fprintf(stderr, "image line misread: %s\n", raw.constData());
            std::abort();
        }
        if ((line.kind == KeyPadFile::Line::Key) != wellFormed) {
            std::fprintf(stderr, "key line misread: %s\n", raw.constData());
            std::abort();
        }
        if (line.kind == KeyPadFile::Line::Key
            && (line.keyField.contains(QLatin1Char(',')) || line.keyField.contains(QLatin1Char(' '))))
            std::abort();
        if (line.kind == KeyPadFile::Line::Image && line.image.contains(QLatin1Char('=')))
            std::abort();
        if (line.kind == KeyPadFile::Line::Key)
            checkZone(line.rect);
    }
    return 0;
}
