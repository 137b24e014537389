/*
 * Holds the state of one soft key and turns a press into the click() signal. The bar asks for
 * name, style and enabled state through virtual getters, so a subclass can compute them, while
 * redraws and pop-ups go back through the bar that the key was inserted into.
 */
#include "SoftKey.h"

#include "SoftKeyBar.h"
#include "Veltrin.h"

namespace {
QString decorated(const QString &name, char16_t arrow, const char *sign)
{
    if (Veltrin::SoftKeyRows() > 1)
        return QStringLiteral("%1 %2").arg(name, QChar(arrow));
    return name + QLatin1String(sign);
}
} // namespace

SoftKey::SoftKey(SoftKey::SoftKeyType type) : m_type(type), m_enabled(false)
{
    // The slot is virtual and looked up at the press, so the subclass's clicked() runs; being
    // connected first, it runs before receivers connected later.
    connect(this, &SoftKey::click, this, &SoftKey::clicked);
}

SoftKey::SoftKey(const QString &name, SoftKey::SoftKeyType type) : m_type(type), m_name(name), m_enabled(!name.isNull())
{
    connect(this, &SoftKey::click, this, &SoftKey::clicked);
}

SoftKey::~SoftKey()
{
    // Without this the bar's slots would keep pointing at the deleted key.
    if (m_bar)
        m_bar->keyDestroyed(this);
}

void SoftKey::showPopupDisplay(const QString &text)
{
    if (m_popupEnabled && m_bar)
        m_bar->showPopupDisplay(text, this);
}

void SoftKey::setSoftKeyBar(SoftKeyBar *bar, int index)
{
    m_bar = bar;
    m_index = index;
}

QString SoftKey::getName() const
{
    return m_name;
}

bool SoftKey::isEnabled() const
{
    return m_enabled;
}

int SoftKey::getIndex() const
{
    return m_index;
}

SoftKeyStyle SoftKey::getStyle() const
{
    return m_style;
}

void SoftKey::hidePopupDisplay()
{
}

void SoftKey::setEnabled(bool enabled, bool refresh)
{
    m_enabled = enabled;
    if (refresh && m_bar)
        m_bar->refresh();
}

void SoftKey::doClick()
{
    Q_EMIT click(getIndex(), getName(), this);
}

void SoftKey::setName(const QString &name)
{
    // Neither redraws nor updates the bar's name index: getKeyByName() still finds the key under
    // the name it had when inserted.
    m_name = name;
}

void SoftKey::setStyle(SoftKeyStyle style)
{
    m_style = style;
}

QString SoftKey::RKeyName(const QString &name)
{
    return decorated(name, u'\u25B6', "+");
}
QString SoftKey::LKeyName(const QString &name)
{
    return decorated(name, u'\u25C0', "-");
}
QString SoftKey::UKeyName(const QString &name)
{
    return decorated(name, u'\u25B2', "+");
}
QString SoftKey::DKeyName(const QString &name)
{
    return decorated(name, u'\u25BC', "-");
}
