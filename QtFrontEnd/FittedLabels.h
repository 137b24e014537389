#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A label of a list in its parts: the head (a patient's name, an owner) and
// the details that follow it in brackets, "head (detail, detail)".
struct LabelParts {
    QString head;
    QStringList details;

    // The label whole.
    QString text() const;
    // The parts as one list, the head first, and back (an item's data).
    QStringList toList() const;
    static LabelParts fromList(const QStringList &list);

    bool operator==(const LabelParts &other) const = default;
};

// The texts a list shows of its labels where its room is narrower than some
// of them: the vet steps through the entries one at a time and must tell
// each from the others by what it shows.
//
// A label that fits is shown whole. One that does not is shortened where it
// tells least: first the parts that no other label differs in (the owner of
// two namesakes) and the head beyond what tells it from the other heads,
// then the details beyond the character that tells them apart; only then is
// the middle of a part left out, keeping its beginning and the characters up
// to the one that tells it apart. Two labels that differ never get the same
// text: where all that shortening still leaves two alike (or too wide), the
// label's last resort is shown instead (a patient's name and record number).
class FittedLabels
{
public:
    // Whether a text fits the room.
    using Fits = std::function<bool(const QString &)>;

    static const QString Ellipsis;

    // One text per label, in the order given. lastResort is empty or holds
    // one label per label (an empty one: none).
    static QStringList fit(const QList<LabelParts> &labels, const Fits &fits, const QList<LabelParts> &lastResort = {});

    // One text shown alone (a line of the screen's frame), shortened as a
    // list's head is: where it tells least from its rivals, the texts it must
    // not be taken for. It keeps its beginning and, before all else, the
    // characters up to the one that tells it from the nearest rival; the
    // shortest there is when nothing fits. A rival equal to it counts for
    // none.
    static QString fitAmong(const QString &text, const QStringList &rivals, const Fits &fits);
};
