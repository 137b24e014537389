#include "RegionCache.h"

RegionCache::RegionCache(QWidget *widget, UpdatePolicy policy) : m_widget(widget), m_policy(policy)
{
}

// The widget's top-level window is the main window on the unit: the pane
// lies in it.
void RegionCache::set(const QRect &r)
{
    if (!m_widget) {
        m_rect = r;
        return;
    }
    m_rect = QRect(m_widget->mapTo(m_widget->window(), r.topLeft()), r.size());
}

QRect RegionCache::get() const
{
    if (m_rect.isNull() || !m_widget)
        return m_rect;
    return QRect(m_widget->mapFrom(m_widget->window(), m_rect.topLeft()), m_rect.size());
}
