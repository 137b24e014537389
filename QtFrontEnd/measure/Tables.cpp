#include "Tables.h"

#include "Cpf_Trace.h"

#include <cmath>

namespace {

// Points of the tables we ship values for. Each ends with its end marker: y -1
// at one millimetre past the last real point.
constexpr int32_t kBovineAmnion[][2] = {{7, 34}, {23, 44}, {105, 66}, {106, -1}};
constexpr int32_t kFallowDeerChest[][2] = {{12, 50}, {13, -1}};
constexpr int32_t kFallowDeerCrl[][2] = {{32, 50}, {118, 65}, {119, -1}};
constexpr int32_t kFallowDeerHead[][2] = {{17, 50}, {28, 65}, {29, -1}};
constexpr int32_t kBoorlaMerinoTrunk[][2] = {{20, 50}, {31, 63}, {37, 70}, {45, 80}, {78, 119}, {79, -1}};

template <std::size_t N>
constexpr int32_t count(const int32_t (&)[N][2])
{
    return int32_t(N);
}

} // namespace

#define POINTS(p) count(p), p
// A table without points: it is listed and can be looked up by name, but is
// never made active and gives no value.
#define NO_POINTS 0, nullptr

// Every record is listed so that the dialog and stored files see the whole set
// of names, ids and species. Only tables whose values we hold are given points:
// a made-up age under a caliper would be read as clinical fact. The records
// marked NO_POINTS get real points only from a published growth table, named
// in a comment beside the record when its points are added.
const Table Tables::s_tables[] = {
    {1, "Gestation (AMN)", "Bovine", "distance", "Days", POINTS(kBovineAmnion)},
    {2, "Gestation (AMN)", "Equine", "distance", "Days", NO_POINTS},
    {3, "Fetal Age (BPD Ext)", "Bovine", "distance", "Days", NO_POINTS},
    {4, "Fetal Age (CRL)", "Bovine", "distance", "Days", NO_POINTS},
    {5, "Fetal Age (TD)", "Bovine", "distance", "Days", NO_POINTS},
    {6, "Fetal Age (EO)", "Bovine", "distance", "Days", NO_POINTS},
    {7, "Fetal Age (BPD)", "Alpaca", "distance", "Days", NO_POINTS},
    {8, "Fetal Age (TH)", "Alpaca", "distance", "Days", NO_POINTS},
    {9, "Fetal Age (AMN)", "Buffalo", "distance", "Days", NO_POINTS},
    {10, "Fetal Age (CRL)", "Buffalo", "distance", "Days", NO_POINTS},
    {11, "Fetal Age (BPD)", "Buffalo", "distance", "Days ", NO_POINTS},
    {12, "Fetal Age (CRL)", "Canine", "distance", "Days", NO_POINTS},
    {13, "Fetal Age (Ges Sac Dia)", "Canine", "distance", "Days ", NO_POINTS},
    {14, "Fetal Age (Head Dia)", "Canine", "distance", "Days", NO_POINTS},
    {15, "Fetal Age (Body Dia)", "Feline", "distance", "Days", NO_POINTS},
    {16, "Fetal Age (Head Dia)", "Feline", "distance", "Days", NO_POINTS},
    {17, "Fetal Age (Chest Dia)", "Fallow Deer", "distance", "Days", POINTS(kFallowDeerChest)},
    {18, "Fetal Age (CRL)", "Fallow Deer", "distance", "Days", POINTS(kFallowDeerCrl)},
    {19, "Fetal Age (Head Len)", "Fallow Deer", "distance", "Days", POINTS(kFallowDeerHead)},
    {20, "Fetal Age (BPD)", "Equine", "distance", "Days", NO_POINTS},
    {21, "Anglo-Nubian (CRL)", "Goat", "distance", "Days", NO_POINTS},
    {22, "Dairy (BPD)", "Goat", "distance", "Days", NO_POINTS},
    {23, "Pygmy (BPD)", "Goat", "distance", "Days", NO_POINTS},
    {24, "Toggenburg (BPD)", "Goat", "distance", "Days", NO_POINTS},
    {25, "Fetal Age (BPD)", "Llama", "distance", "Days ", NO_POINTS},
    {26, "Fetal Age (TH)", "Llama", "distance", "Days ", NO_POINTS},
    {27, "BoorlaXMerino (BPD)", "Sheep", "distance", "Days", NO_POINTS},
    {28, "BoorlaXMerino (TD)", "Sheep", "distance", "Days", POINTS(kBoorlaMerinoTrunk)},
    {29, "Finn (BPD)", "Sheep", "distance", "Days", NO_POINTS},
    {30, "Hair (CRL)", "Sheep", "distance", "Days", NO_POINTS},
    {31, "Suffolk (BPD)", "Sheep", "distance", "Days", NO_POINTS},
    {32, "Fetal Age (CRL)", "Swine", "distance", "Days", NO_POINTS},
    {33, "Gestation (Head Diameter)", "Bovine", "distance", "Days", NO_POINTS},
    {34, "Fetal Age (Brain Vault)", "Bovine", "distance", "Days", NO_POINTS},
    {35, "Gestation (Trunk Diameter KSO)", "Bovine", "distance", "Days", NO_POINTS},
    {36, "Gestation (CRL KSO)", "Bovine", "distance", "Days", NO_POINTS},
    {37, "Gestation (Head Diameter KSO)", "Bovine", "distance", "Days", NO_POINTS},
    {38, "Gestation (Head Length KSO)", "Bovine", "distance", "Days", NO_POINTS},
    {40, "Fetal Age (BPD QRZ)", "Bovine", "distance", "Days", NO_POINTS},
};

#undef POINTS
#undef NO_POINTS

static_assert(sizeof(Tables::s_tables) / sizeof(Table) == Tables::s_tableCount);

const Table *Tables::s_activeTable = nullptr;

QString Table::getValue(float x, int decimals) const
{
    if (!hasPoints())
        return QString();
    // A length that is no number has no place in the table.
    if (std::isnan(x))
        return QStringLiteral("--");
    int i = 0;
    while (i < pointCount && !(float(points[i][0]) > x) && points[i][1] != -1)
        ++i;
    if (i == 0)
        return QString::number(0.0, 'f', decimals);
    const int last = pointCount - 1;
    if (i >= pointCount || (i == last && points[last][1] == -1)) {
        int32_t value = points[last][1];
        if (value == -1)
            value = last > 0 ? points[last - 1][1] : points[0][1];
        return QStringLiteral(">%1").arg(QString::number(double(value), 'f', decimals));
    }
    const int32_t dx = points[i][0] - points[i - 1][0];
    const int32_t dy = points[i][1] - points[i - 1][1];
    const float y = float(points[i - 1][1]) + (x - float(points[i - 1][0])) / float(dx) * float(dy);
    return QString::number(y, 'f', decimals);
}

const Table *Tables::GetTable(const QString &species, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    for (const Table &table : s_tables)
        if (table.nameText() == name && (species.isEmpty() || table.speciesText() == species))
            return &table;
    return nullptr;
}

void Tables::setActiveTable(const QString &species, const QString &name)
{
    const Table *table = GetTable(species, name);
    if (table && !table->hasPoints()) {
        // Without points it would label every length with nothing; the user
        // sees no table line rather than an invented age.
        cpf_log("Caliper table '%s' (%s) has no points; no table is active", table->name, table->species);
        table = nullptr;
    }
    s_activeTable = table;
}

QStringList Tables::TableNames(const QString &species)
{
    QStringList names;
    for (const Table &table : s_tables)
        if (species.isEmpty() || table.speciesText() == species)
            names << table.nameText();
    return names;
}

QStringList Tables::SpeciesNames()
{
    QStringList names;
    for (const Table &table : s_tables)
        if (!names.contains(table.speciesText()))
            names << table.speciesText();
    return names;
}
