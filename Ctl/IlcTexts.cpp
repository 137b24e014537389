/*
 * Turns delimiter-separated answer texts into lists and small structs, keeping no state between
 * calls.
 */
#include "IlcTexts.h"

namespace IlcTexts {

Chains readChains(const QString &text)
{
    QStringList names = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    Chains chains;
    // With empty parts kept, split returns at least one element even for an empty text, so
    // takeLast has a name to take.
    chains.current = names.takeLast();
    chains.offered = names;
    return chains;
}

QStringList readComponents(const QString &text)
{
    return text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QList<Argument> readArguments(const QString &text)
{
    QList<Argument> arguments;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
        if (parts.size() == 2)
            arguments.append({parts.at(0), parts.at(1)});
    }
    return arguments;
}

} // namespace IlcTexts
