#include "KeyPadFile.h"

#include <QStringList>

namespace KeyPadFile {

namespace {
constexpr int kFieldCount = 5;
// No keypad picture comes near this size; a coordinate beyond it is as
// invalid as one that is no number, and keeps the zone's arithmetic (its
// right and bottom edges, its scaling to the widget) inside an int.
constexpr int kCoordinateLimit = 65535;

int decimal(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

int coordinate(const QString &text)
{
    const int value = decimal(text);
    return (value < -kCoordinateLimit || value > kCoordinateLimit) ? 0 : value;
}
} // namespace

int keyCode(const QString &field, const KeyLookup &lookup)
{
    // Only a lower-case x makes a hexadecimal number: "0X41" is read as a
    // decimal and so gives 0.
    if (field.startsWith(QLatin1String("0x"))) {
        bool ok = false;
        const int value = field.mid(2).toInt(&ok, 16);
        return ok ? value : 0;
    }
    if (field.startsWith(QLatin1String("Key_")))
        return lookup ? lookup(field) : -1;
    if (field.startsWith(QLatin1Char('\''))) {
        // The closing quote is not looked at; a lone quote names nothing.
        if (field.size() < 2)
            return 0;
        return static_cast<unsigned char>(field.at(1).toLatin1());
    }
    return decimal(field);
}

QRect zoneOnPicture(const QRect &zone, const QSize &picture)
{
    // QRect would read a negative width as a zone left of x: such a zone is
    // as broken as one without width.
    if (zone.width() <= 0 || zone.height() <= 0)
        return QRect();
    return zone.intersected(QRect(QPoint(0, 0), picture));
}

Line parseLine(const QString &text, const KeyLookup &lookup)
{
    QString line = text;
    // The comment goes first, so "//" inside a quoted character starts one too.
    const qsizetype comment = line.indexOf(QLatin1String("//"));
    if (comment >= 0)
        line.truncate(comment);
    line.remove(QLatin1Char(' '));
    line.remove(QLatin1Char('\n'));
    line.remove(QLatin1Char('\r'));

    Line result;
    if (line.contains(QLatin1String("image="), Qt::CaseInsensitive)) {
        result.kind = Line::Image;
        result.image = line.section(QLatin1Char('='), 1, 1);
        return result;
    }
    const QStringList fields = line.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (fields.size() < kFieldCount)
        return result;
    result.kind = Line::Key;
    result.rect =
        QRect(coordinate(fields.at(0)), coordinate(fields.at(1)), coordinate(fields.at(2)), coordinate(fields.at(3)));
    result.keyField = fields.at(4);
    result.key = keyCode(result.keyField, lookup);
    return result;
}

} // namespace KeyPadFile
