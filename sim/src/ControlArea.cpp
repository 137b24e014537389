/*
 * Maps each request kind to the one area that answers it, and turns away an area whose kinds
 * clash.
 */
#include "ControlArea.h"

#include <algorithm>

namespace sim {

bool ControlRouter::add(ControlArea &area, int *clash)
{
    const QList<int> kinds = area.kinds();
    for (const int kind : kinds) {
        // The count catches a kind the area itself lists twice, which the table cannot show yet.
        if (m_routes.contains(kind) || kinds.count(kind) > 1) {
            if (clash)
                *clash = kind;
            return false;
        }
    }
    for (const int kind : kinds)
        m_routes.insert(kind, &area);
    return true;
}

ControlArea *ControlRouter::area(int kind) const
{
    return m_routes.value(kind, nullptr);
}

QList<int> ControlRouter::kinds() const
{
    QList<int> kinds = m_routes.keys();
    // QHash keeps no order, so sorting makes the list repeatable.
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

} // namespace sim
