#pragma once

#include "DialogField.h"

class QTextBrowser;

// A read-only text or HTML view across its dialog column (help pages, test
// logs).
class TextBrowserField : public DialogField
{
    Q_OBJECT

public:
    TextBrowserField();

    void AddToLayout(QGridLayout *grid, int row, int column) override;
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    void setHtml(const QString &html);
    void setSource(const QString &source);
    void scrollToAnchor(const QString &anchor);
    // Moves the scroll bars by dx and dy.
    void scroll(int dx, int dy);
    void clear();
    void append(const QString &text);
    QTextBrowser *textBrowser() const { return m_browser; }

public Q_SLOTS:
    void RetrieveValue() override;
    void StoreValue() override;

private:
    QTextBrowser *m_browser;
};
