/*
 * Spreads a menu over several screens by keeping all pages in one SoftKeyBar slot array, page
 * after page. The bar's questions arrive through getKey(slot), which adds the current page, so
 * turning a page only changes m_currentPage and redraws. The constructor places the page keys
 * before add() fills the slots around them.
 */
#include "MultiPageSoftKeyBar.h"

#include "CpfLog.h"
#include "Veltrin.h"

int keyIndex(int page, int slot)
{
    return slot + page * Veltrin::SoftKeyCount();
}

MultiPageSoftKeyBar::NextMenuPageKey::NextMenuPageKey(MultiPageSoftKeyBar &bar, const QString &name, int direction)
    : SoftKey(name, SoftKey::PLAIN_KEY),
      m_menu(bar),
      m_direction(direction),
      m_showPageNumber(Veltrin::SoftKeyRows() == 1)
{
}

void MultiPageSoftKeyBar::NextMenuPageKey::setSoftKeyBar(SoftKeyBar *bar, int index)
{
    // Page 0 is inserted first, so this keeps the slot on the screen; isPageKeyButton() relies on
    // it, as it compares slots within one page.
    if (m_firstIndex < 0)
        m_firstIndex = index;
    SoftKey::setSoftKeyBar(bar, m_firstIndex);
}

QString MultiPageSoftKeyBar::NextMenuPageKey::getName() const
{
    if (!m_showPageNumber)
        return SoftKey::getName();
    // Pages count from 0 and labels from 1: on page 0 of 3 the key shows 2, on page 2 the 4 wraps
    // to 1.
    int target = m_menu.currentPage() + 2;
    if (target > m_menu.pages())
        target = 1;
    return QStringLiteral("%1 %2").arg(SoftKey::getName()).arg(target);
}

int MultiPageSoftKeyBar::NextMenuPageKey::getIndex() const
{
    return m_firstIndex;
}

void MultiPageSoftKeyBar::NextMenuPageKey::clicked()
{
    if (m_direction < 0)
        m_menu.prevPage();
    else
        m_menu.nextPage();
}

// SoftKeyBar takes a negative count as the model's key count, so negative pages become 0 first.
MultiPageSoftKeyBar::MultiPageSoftKeyBar(int pages, bool withMenuKey)
    : SoftKeyBar(false, qMax(0, pages) * Veltrin::SoftKeyCount()), m_pages(qMax(0, pages))
{
    if (m_pages <= 0 || !withMenuKey)
        return;
    const bool twoRows = Veltrin::SoftKeyRows() > 1;
    m_nextKey =
        new NextMenuPageKey(*this, twoRows ? SoftKey::DKeyName(QStringLiteral("Menu")) : QStringLiteral("Menu"), 1);
    if (twoRows)
        m_prevKey = new NextMenuPageKey(*this, SoftKey::UKeyName(QStringLiteral("Menu")), -1);
    for (int page = 0; page < m_pages; ++page) {
        insertSoftKey(page, Veltrin::SoftKeyCount() - 1, m_nextKey);
        if (m_prevKey)
            insertSoftKey(page, 0, Veltrin::SoftKeyColumns() - 1, m_prevKey);
    }
}

int MultiPageSoftKeyBar::buttonOf(int positionOnPage) const
{
    const int rows = Veltrin::SoftKeyRows();
    if (rows <= 1)
        return positionOnPage;
    // With 2 rows of 5, position 3 gives 3 / 2 + 1 * 5 = 6, the bottom key of the second column.
    return positionOnPage / rows + (positionOnPage % rows) * Veltrin::SoftKeyColumns();
}

bool MultiPageSoftKeyBar::isPageKeyButton(int button) const
{
    return (m_nextKey && button == m_nextKey->getIndex()) || (m_prevKey && button == m_prevKey->getIndex());
}

SoftKey *MultiPageSoftKeyBar::add(SoftKey *key)
{
    const int perPage = Veltrin::SoftKeyCount();
    const int total = count();
    // With 2 rows of 5 and both page keys, positions 8 and 9 map to slots 4 and 9 and are passed
    // by, so the ninth key lands on page 1.
    for (int n = m_next; n < total; ++n) {
        const int button = buttonOf(n % perPage);
        if (isPageKeyButton(button))
            continue;
        SoftKeyBar::insertSoftKey(keyIndex(n / perPage, button), key);
        m_next = n + 1;
        return key;
    }
    CPF_LOG(ERROR, "MultiPageSoftKeyBar")
        << "Soft key '" << (key ? key->getName() : QString()) << "' dropped: all " << m_pages << " pages are full";
    m_next = total;
    if (key)
        own(key);
    return key;
}

SoftKey *MultiPageSoftKeyBar::getKey(int slot) const
{
    return getKey(m_currentPage, slot);
}

SoftKey *MultiPageSoftKeyBar::getKey(int page, int slot) const
{
    // keyAt() checks only the whole bar: slot 12 of a 10-key page would otherwise return a key of
    // the next page.
    if (slot < 0 || slot >= Veltrin::SoftKeyCount())
        return invalidKey();
    return keyAt(keyIndex(page, slot));
}

void MultiPageSoftKeyBar::insertSoftKey(int page, int slot, SoftKey *key)
{
    SoftKeyBar::insertSoftKey(keyIndex(page, slot), key);
}

void MultiPageSoftKeyBar::insertSoftKey(int page, int row, int column, SoftKey *key)
{
    insertSoftKey(page, column + row * Veltrin::SoftKeyColumns(), key);
}

void MultiPageSoftKeyBar::nextPage()
{
    if (m_pages <= 0)
        return;
    m_currentPage = m_currentPage + 1 < m_pages ? m_currentPage + 1 : 0;
    refresh();
}

void MultiPageSoftKeyBar::prevPage()
{
    if (m_pages <= 0)
        return;
    m_currentPage = m_currentPage > 0 ? m_currentPage - 1 : m_pages - 1;
    refresh();
}
