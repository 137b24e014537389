#include "DoppFreqPopupText.h"

namespace DoppFreqPopupText {

QStringList entries(const QString &options)
{
    return options.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

QString convert(const QString &options, int index, const QString &unit, int precision, float scale)
{
    const QStringList list = entries(options);
    if (index < 0 || index >= list.size())
        return QStringLiteral("index %1 out of range 0..%2").arg(index).arg(list.size());
    // A text that is no float (a word, or a number beyond the float range,
    // which toFloat would give as an infinity) reads as 0.
    bool isNumber = false;
    float value = list.at(index).toFloat(&isNumber);
    if (!isNumber)
        value = 0.0f;
    value *= scale;
    // One multi-argument arg(): a unit holding "%1" must stay as it is.
    return QStringLiteral("%1 %2").arg(QString::number(double(value), 'f', precision), unit);
}

} // namespace DoppFreqPopupText
