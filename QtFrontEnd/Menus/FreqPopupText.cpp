/*
 * Turns the probe's frequency list and an index into pop-up text, splitting the list anew at each
 * call.
 */
#include "FreqPopupText.h"

namespace FreqPopupText {

QStringList entries(const QString &options)
{
    return options.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

QString convert(const QString &options, int index)
{
    const QStringList list = entries(options);
    if (index < 0 || index >= list.size())
        return QStringLiteral("Frequency index %1 out of range 0..%2").arg(index).arg(list.size());
    const QString &entry = list.at(index);
    bool whole = false;
    // Entries such as "7.5" or an empty one fail this whole-number parse and are returned
    // unchanged.
    const qlonglong kHz = entry.toLongLong(&whole, 10);
    if (!whole)
        return entry;
    // Through a double: 7500 kHz is 7.5 MHz, 12000 kHz 12.0 MHz.
    return QStringLiteral("%1 MHz").arg(double(kHz) / 1000.0, 0, 'f', 1);
}

} // namespace FreqPopupText
