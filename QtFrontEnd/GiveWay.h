#pragma once

#include "MenuButtonHandler.h"

#include <QString>
#include <QStringList>

#include <functional>

// The one door of the roads that close handlers the vet did not close with
// Back: the exam's end (ExamEnd), a status icon opening its dialog, the
// fullscreen key, the lid-closed scan keys, and the roads that put a root
// menu in place of everything (Home, a scan mode's key, the lid, the probe).
// A dialog that goes takes what was typed into it first, as Back would;
// what the vet made and had not saved (a recorded clip, a picture waiting
// for its name, a report's text, a name typed) is named in one message; and
// where the road makes room for a dialog, messages and questions stay to be
// read or answered and work under way stays to tell its end.
//
// One road is one GiveWay: it closes what the road closes and, when it
// goes out of scope, shows the message over whatever the road opened
// meanwhile, where the vet looks.
class GiveWay
{
public:
    using Rule = std::function<MenuButtonHandler::Closing(const MenuButtonHandler &)>;
    using From = std::function<bool(const MenuButtonHandler &)>;

    // lead opens the message of what was dropped ("Closed for the USB
    // dialog", "The exam of 'kalle' ended").
    explicit GiveWay(const QString &lead);
    ~GiveWay();
    GiveWay(const GiveWay &) = delete;
    GiveWay &operator=(const GiveWay &) = delete;

    // Makes room for a dialog the road opens: from the first handler that
    // from names (the first dialog when none is given) to the top, each
    // handler goes or stays as it says (MenuButtonHandler::givesWay); the
    // menus above one that goes go with it. Returns how many went.
    int forDialog(const From &from = From());
    // Clears the whole stack for a root menu, messages and work under way
    // included.
    void clearAll();
    // Closes what rule closes (ButtonBar::DeleteHandlersWhere, spared as
    // there); what it reaches only as lying over a handler that goes with
    // what is above it stays where no such road closes it: a message to be
    // read or answered, the progress of work under way (givesWay() answers
    // Stays).
    int closeWhere(const Rule &rule, const MenuButtonHandler *spared = nullptr);
    // Work of the vet's the road dropped itself (a recording stopped).
    void dropped(const QString &work);

private:
    QString m_lead;
    QStringList m_dropped;
};
