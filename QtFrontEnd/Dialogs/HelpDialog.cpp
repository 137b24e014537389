#include "HelpDialog.h"

#include "DeviceRoot.h"
#include "TextBrowserField.h"

#include <QDebug>
#include <QFileInfo>

QString helpFilename(const QString &topic)
{
    return DeviceRoot::path(QStringLiteral("/usr/local/veltrin/help/")
        + QString(topic).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".html"));
}

QString helpAnchorname(const QString &anchor) { return QString(anchor).replace(QLatin1Char(' '), QLatin1Char('_')); }

HelpDialog::HelpDialog(const QString &topic, const QString &anchor)
    : SmartDialog(QStringLiteral("Help"), DialogField::OPAQUE, false, true), m_browser(new TextBrowserField)
{
    AddField(m_browser, false, Qt::AlignLeft);
    const QString file = helpFilename(topic);
    if (FileExists(topic)) {
        m_browser->setSource(file);
        m_anchor = helpAnchorname(anchor);
    } else {
        m_browser->setHtml(QStringLiteral("%1 not found!").arg(file));
    }
}

bool HelpDialog::FileExists(const QString &topic)
{
    const QString file = helpFilename(topic);
    if (QFileInfo::exists(file))
        return true;
    qDebug("Looking for help file %s", qPrintable(file));
    return false;
}
