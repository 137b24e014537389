#include "InnerWidgetStyler.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>

void InnerWidgetStyler::install()
{
    static QPointer<InnerWidgetStyler> installed;
    if (installed || !qApp)
        return;
    installed = new InnerWidgetStyler(qApp);
    qApp->installEventFilter(installed);
}

QString InnerWidgetStyler::sheetFor(const QWidget *widget)
{
    // The widgets Qt's style-sheet style draws with the rules of the widget
    // around them. A viewport holds the widgets of its area, which its sheet
    // would reach: it gets one that sets nothing. The editors' inner widgets
    // draw no frame of their own either way; styled, they would without
    // "border: none".
    static const QString nothing = QStringLiteral("/* styled, so that Qt forgets it with the widget */");
    static const QString noBorder = QStringLiteral("* { border: none; }");
    const QWidget *parent = widget->parentWidget();
    if (!parent)
        return QString();
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(parent); area && area->viewport() == widget)
        return nothing;
    if (qobject_cast<const QLineEdit *>(widget)
        && (qobject_cast<const QComboBox *>(parent) || qobject_cast<const QAbstractSpinBox *>(parent)))
        return noBorder;
    if (qobject_cast<const QFrame *>(widget) && qobject_cast<const QComboBox *>(parent))
        return noBorder;
    return QString();
}

bool InnerWidgetStyler::eventFilter(QObject *watched, QEvent *event)
{
    // Before the widget handles its polish, so that the style polishes it
    // once, with the sheet in place, and before its children.
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->styleSheet().isEmpty()) {
            if (const QString sheet = sheetFor(widget); !sheet.isEmpty())
                widget->setStyleSheet(sheet);
        }
    }
    return false;
}
