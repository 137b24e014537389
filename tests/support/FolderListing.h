#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

// The entries below folder (a host path) on every level that filters take
// (QDir::Files, QDir::AllEntries, with QDir::Hidden or QDir::System as the
// test needs), relative to folder and sorted; never "." or "..".
QStringList entriesBelow(const QString &folder, QDir::Filters filters);
