#pragma once

#include "SoftKeyBar.h"

// The slot of a key on a page of a multi-page menu, counted over all pages.
int keyIndex(int page, int slot);

// A menu with more keys than the soft-key bar has buttons: pages of
// Veltrin::SoftKeyCount() slots each, of which the bar shows the current one.
// A page key "Menu" in the last slot of every page turns forward; on two
// soft-key rows a second one at the end of the top row turns back.
class MultiPageSoftKeyBar : public SoftKeyBar
{
public:
    // The same key stands in one slot of every page; it keeps the slot of
    // page 0 as its index.
    class NextMenuPageKey : public SoftKey
    {
    public:
        NextMenuPageKey(MultiPageSoftKeyBar &bar, const QString &name, int direction);

        void setSoftKeyBar(SoftKeyBar *bar, int index) override;
        // On one row the name is followed by the number of the page it leads
        // to.
        QString getName() const override;
        int getIndex() const override;
        void clicked() override;

    private:
        MultiPageSoftKeyBar &m_menu;
        int m_direction;
        bool m_showPageNumber;
        int m_firstIndex = -1;
    };

    // withMenuKey: page keys on every page (only when pages > 0).
    MultiPageSoftKeyBar(int pages, bool withMenuKey = true);

    // Fills the next free slot over all pages, passing the page keys by; a
    // key beyond the last page is dropped (logged) and kept until the menu
    // goes.
    SoftKey *add(SoftKey *key) override;
    // slot of the current page.
    SoftKey *getKey(int slot) const override;
    virtual SoftKey *getKey(int page, int slot) const;

    using SoftKeyBar::insertSoftKey;
    void insertSoftKey(int page, int slot, SoftKey *key);
    void insertSoftKey(int page, int row, int column, SoftKey *key);

    void nextPage();
    void prevPage();
    int pages() const { return m_pages; }
    int currentPage() const { return m_currentPage; }

private:
    int buttonOf(int positionOnPage) const;
    bool isPageKeyButton(int button) const;

    int m_pages;
    int m_currentPage = 0;
    NextMenuPageKey *m_nextKey = nullptr;
    NextMenuPageKey *m_prevKey = nullptr;
};
