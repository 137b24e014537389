/*
 * Wraps a text browser as a dialog field and passes content, scrolling and enabling on to it. The
 * browser sits in the field layout from construction, so content can be set before or after the
 * field is placed in a grid. It takes no part in loading or storing settings, and it refuses
 * focus.
 */
#include "TextBrowserField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>

TextBrowserField::TextBrowserField() : DialogField(Cfg_Settings::INVALID, QString()), m_browser(new QTextBrowser)
{
    auto *box = new QHBoxLayout;
    box->addWidget(m_browser);
    setFieldLayout(box);
}

void TextBrowserField::AddToLayout(QGridLayout *grid, int row, int column)
{
    // Takes all three grid columns of its dialog column, as there is no caption: dialog column 1
    // covers grid columns 3 to 5.
    grid->addLayout(fieldLayout(), row, 3 * column, 1, 3);
}

bool TextBrowserField::contains(QWidget *widget)
{
    return widget == m_browser;
}

bool TextBrowserField::setFocus()
{
    return false;
}

QString TextBrowserField::value()
{
    return QString();
}

void TextBrowserField::setValue(const QString &)
{
}

void TextBrowserField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    m_browser->setEnabled(enabled);
}

void TextBrowserField::setHtml(const QString &html)
{
    m_browser->setHtml(html);
}

void TextBrowserField::setSource(const QString &source)
{
    m_browser->setSource(QUrl(source));
}

void TextBrowserField::scrollToAnchor(const QString &anchor)
{
    m_browser->scrollToAnchor(anchor);
}

void TextBrowserField::scroll(int dx, int dy)
{
    // The offsets are relative to the current position. A scroll bar limits its value to its own
    // range, so an offset too large stops at the end: at 90 of 100, a dy of 30 gives 100.
    if (dx != 0)
        m_browser->horizontalScrollBar()->setValue(m_browser->horizontalScrollBar()->value() + dx);
    if (dy != 0)
        m_browser->verticalScrollBar()->setValue(m_browser->verticalScrollBar()->value() + dy);
    m_browser->update();
}

void TextBrowserField::clear()
{
    m_browser->clear();
}

void TextBrowserField::append(const QString &text)
{
    m_browser->append(text);
}

void TextBrowserField::RetrieveValue()
{
}

void TextBrowserField::StoreValue()
{
}
