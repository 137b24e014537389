#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// One caliper lookup table: a length in whole millimetres turned into an
// estimated age (or whatever its y label names). The record is read directly
// by the sheep workflow, so its layout is an interface: the points are
// point-count pairs (x, y), x strictly increasing, the last pair the end
// marker with y = -1 and x one past the last real point.
struct Table {
    int32_t id;
    char name[32];
    char species[32];
    char xLabel[32];
    char yLabel[32];
    // Points including the end marker; 0 for a table we have no points for.
    int32_t pointCount;
    const int32_t (*points)[2];

    bool hasPoints() const { return pointCount > 0 && points; }
    QString nameText() const { return QString::fromLatin1(name); }
    QString speciesText() const { return QString::fromLatin1(species); }
    QString yLabelText() const { return QString::fromLatin1(yLabel); }
    // The value at x in fixed notation with that many decimals: "0" below
    // the first point, ">last" at or beyond the last real point, linear in
    // between; empty for a table without points.
    QString getValue(float x, int decimals) const;
};

// The fixed tables and the active one. Constant data: nothing edits them.
class Tables
{
public:
    static const Table s_tables[];
    static constexpr int s_tableCount = 39;
    // Null while no table is active.
    static const Table *s_activeTable;

    // Null for an empty name; an empty species matches every species; the
    // first match in table order, exact and case-sensitive.
    static const Table *GetTable(const QString &species, const QString &name);
    // A name that matches nothing ("None") clears it; a table without points
    // is never made active.
    static void setActiveTable(const QString &species, const QString &name);
    static QStringList TableNames(const QString &species);
    static QStringList SpeciesNames();
};
