#pragma once

#include "Ctl_Msg.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the control manager received, read as a test's request log: one line
// per message of a kind the log names, in the order received. Each test
// names the kinds it follows and how each reads; the readings several logs
// share are below.
namespace RequestLog {

// The line of one message; an empty line leaves the message out.
using Line = std::function<QString(const Ctl_Msg &)>;

QStringList read(const QList<Ctl_Msg> &received, const QHash<int, Line> &lines);

// The same text for every message of the kind ("save cine").
Line fixed(const QString &text);
// A source request: "live 0", "file 1" (the source, then the location).
QString source(const Ctl_Msg &message);
// A view-mode request: "view 1".
QString viewMode(const Ctl_Msg &message);
// A view-mode request with its full-screen flag: "view 1 full 0".
QString viewModeAndFull(const Ctl_Msg &message);
// Setting writes of the settings named, as "<name> <value>" ("frozen 1");
// the writes of other settings are left out.
Line namedWrites(const QHash<int, QString> &names);
// Every setting write as "NAME=value/format", but those of the settings
// left out.
Line writesExcept(const QList<int> &leftOut);

} // namespace RequestLog
