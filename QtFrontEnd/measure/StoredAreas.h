#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The areas saved with a reviewed image (the AREA_DRAWINGS text of its
// metadata): one number of square pixels per area, each followed by ",".
struct StoredAreas {
    // A calculation compares two areas; later ones are not kept.
    static constexpr int MaxAreas = 2;

    // The first MaxAreas values that are finite numbers above 0, in order.
    QList<float> areas;
    // Every part that is such a number, as written (also those beyond
    // MaxAreas), for the log.
    QStringList parts;

    // Anything at all may come in: parts that are empty, not numbers, not
    // finite or not above 0 are skipped.
    static StoredAreas parse(const QString &text);
};
