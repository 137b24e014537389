#include "GiveWay.h"

#include "ButtonBar.h"
#include "MessageDialog.h"
#include "SmartDialog.h"

#include <QLatin1Char>
#include <QList>
#include <QPointer>
#include <QSet>

using Closing = MenuButtonHandler::Closing;

GiveWay::GiveWay(const QString &lead) : m_lead(lead)
{
}

GiveWay::~GiveWay()
{
    // The lead, then each piece of work dropped on a line of its own.
    if (!m_dropped.isEmpty())
        MessageDialog::createLoss(
            QStringLiteral("%1. Not saved:\n\n%2").arg(m_lead, m_dropped.join(QLatin1Char('\n'))));
}

void GiveWay::dropped(const QString &work)
{
    if (!work.isEmpty() && !m_dropped.contains(work))
        m_dropped << work;
}

int GiveWay::closeWhere(const Rule &rule, const MenuButtonHandler *spared)
{
    ButtonBar *bar = ButtonBar::Instance();
    // What the rule reaches, less the messages and work under way it
    // reaches only as lying over a handler that goes with what is above it.
    const auto reached = [&] {
        QList<MenuButtonHandler *> handlers = bar->HandlersWhere(rule, spared);
        handlers.removeIf([&rule](const MenuButtonHandler *h) {
            return rule(*h) == Closing::Stays && h->givesWay() == Closing::Stays;
        });
        return handlers;
    };
    // Every dialog that goes takes what was typed into it, as Back would:
    // a setting's field stores it.
    QList<QPointer<SmartDialog>> dialogs;
    for (MenuButtonHandler *h : reached()) {
        if (auto *dialog = dynamic_cast<SmartDialog *>(h))
            dialogs << dialog;
    }
    for (const QPointer<SmartDialog> &dialog : std::as_const(dialogs)) {
        if (dialog)
            dialog->finishEditing();
    }
    QSet<const MenuButtonHandler *> doomed;
    for (const MenuButtonHandler *h : reached()) {
        doomed.insert(h);
        dropped(h->droppedWork());
    }
    return bar->DeleteHandlersWhere(
        [doomed](const MenuButtonHandler &h) { return doomed.contains(&h) ? Closing::Closes : Closing::Stays; });
}

int GiveWay::forDialog(const From &from)
{
    const From first =
        from ? from : [](const MenuButtonHandler &h) { return dynamic_cast<const SmartDialog *>(&h) != nullptr; };
    // The handlers the road reaches, fixed before any closes: a handler's
    // close may open or close others.
    QSet<const MenuButtonHandler *> reached;
    bool on = false;
    for (const MenuButtonHandler *h : ButtonBar::Instance()->FindAll<MenuButtonHandler>()) {
        on = on || first(*h);
        if (on)
            reached.insert(h);
    }
    if (reached.isEmpty())
        return 0;
    return closeWhere(
        [reached](const MenuButtonHandler &h) { return reached.contains(&h) ? h.givesWay() : Closing::Stays; });
}

void GiveWay::clearAll()
{
    closeWhere([](const MenuButtonHandler &) { return Closing::Closes; });
    // What a closing handler opened on its way out goes too: the root menu
    // comes on an empty stack.
    ButtonBar::Instance()->DeleteAllMenuHandlers();
}
