#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

// The entries below folder (a host path) on every level that filters take
// (QDir::Files, QDir::AllEntries, with QDir::Hidden or QDir::System as the
// test needs), relative to folder and sorted; never "." or "..".
QStringList entriesBelow(const QString &folder, QDir::Filters filters);

// Every entry below folder with its kind and content, sorted: a link as
// "name -> target" (never followed), a folder as "name/", a file as
// "name=bytes" (its bytes as Latin-1). Two snapshots are equal exactly when
// the trees are.
QStringList folderSnapshot(const QString &folder);
