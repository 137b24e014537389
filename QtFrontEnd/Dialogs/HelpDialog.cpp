#include "HelpDialog.h"

#include "DeviceRoot.h"
#include "MyDialog.h"
#include "TextBrowserField.h"
#include "Veltrin.h"
#include "VideoPane.h"

#include <QFileInfo>
#include <QTextBrowser>

namespace {
const char *const kHelpFolder = "/usr/local/veltrin/help/";
constexpr int kWindowSize = 400;
// Room between the window and the lower edge of the image area.
constexpr int kBottomGap = 10;
constexpr int kScrollStep = 10;
} // namespace

QString helpFilename(QString topic)
{
    return QLatin1String(kHelpFolder) + topic.replace(QLatin1Char(' '), QLatin1Char('_')) + QLatin1String(".html");
}

QString helpAnchorname(QString anchor)
{
    return anchor.replace(QLatin1Char(' '), QLatin1Char('_'));
}

bool HelpDialog::FileExists(QString topic)
{
    const QString path = DeviceRoot::path(helpFilename(topic));
    if (QFileInfo(path).isFile())
        return true;
    qDebug("Looking for help file %s", qPrintable(path));
    return false;
}

HelpDialog::HelpDialog(QString topic, QString anchor)
    : SmartDialog(QStringLiteral("Help"), DialogField::OPAQUE, false, true), m_browser(new TextBrowserField)
{
    AddField(m_browser, false, Qt::AlignLeft);
    if (FileExists(topic)) {
        m_browser->setSource(DeviceRoot::path(helpFilename(topic)));
        m_anchor = helpAnchorname(anchor);
    } else {
        m_browser->setHtml(QStringLiteral("%1 not found!").arg(helpFilename(topic).toHtmlEscaped()));
    }
}

bool HelpDialog::Install(int index, bool leaveFullscreen)
{
    if (!SmartDialog::Install(index, leaveFullscreen))
        return false;
    MyDialog *window = dialogWindow();
    if (!window->isFull()) {
        // The dialog's rows keep to their natural width; the page is made as
        // wide as the window leaves room for.
        QTextBrowser *page = m_browser->textBrowser();
        const int besidePage = window->sizeHint().width() - page->sizeHint().width();
        page->setMinimumWidth(qMax(page->sizeHint().width(), kWindowSize - besidePage));
        window->resize(kWindowSize, kWindowSize);
        // The bottom-right corner of the image area; the pane's own position
        // is added once more by the mapping, which the top bar's height
        // takes back.
        VideoPane *pane = VideoPane::Instance();
        const QPoint corner(pane->x() + pane->width() - window->width(),
            pane->y() + pane->height() - window->frameGeometry().height() - Veltrin::getTopBorderHeight() - kBottomGap);
        window->move(pane->mapToGlobal(corner));
        window->setPosition(window->pos());
    }
    // The page takes the keys, so that Up and Down scroll it.
    m_browser->textBrowser()->setFocus();
    if (!m_anchor.isEmpty())
        m_browser->scrollToAnchor(m_anchor);
    return true;
}

bool HelpDialog::keyPress(int key, int step)
{
    MyDialog *window = dialogWindow();
    QWidget *focus = window ? window->focusWidget() : nullptr;
    if (!focus || !window->isAncestorOf(focus))
        return SmartDialog::keyPress(key, step);
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: return true;
    case Qt::Key_Up: m_browser->scroll(0, -kScrollStep); return true;
    case Qt::Key_Down: m_browser->scroll(0, kScrollStep); return true;
    default: return SmartDialog::keyPress(key, step);
    }
}
