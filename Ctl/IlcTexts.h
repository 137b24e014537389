#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Readers of the image-chain texts the control manager answers with. Pure
// functions of the text, so the dialog, the stand-in's tests and the fuzzer
// read them the same way.
namespace IlcTexts {

struct Chains {
    // The chains offered for choice (every name but the last).
    QStringList offered;
    // The chain the imaging side runs now (the last name).
    QString current;
};

struct Argument {
    QString name;
    QString description;

    bool operator==(const Argument &) const = default;
};

// "a,b,current": split at "," with empty names kept; the last is the current
// chain. An empty text is a single empty current chain.
Chains readChains(const QString &text);
// "x;y;z": split at ";" with empty names dropped.
QStringList readComponents(const QString &text);
// One argument per line, name and description separated by a carriage
// return; a line that does not split into exactly two non-empty parts is not
// an argument.
QList<Argument> readArguments(const QString &text);

} // namespace IlcTexts
