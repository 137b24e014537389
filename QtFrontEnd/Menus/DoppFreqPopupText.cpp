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
    // toFloat gives 0 for a text that is no number, as the pop-up wants.
    const float value = list.at(index).toFloat() * scale;
    // One multi-argument arg(): a unit holding "%1" must stay as it is.
    return QStringLiteral("%1 %2").arg(QString::number(double(value), 'f', precision), unit);
}

} // namespace DoppFreqPopupText
