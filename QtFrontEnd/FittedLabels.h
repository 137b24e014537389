#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

    // A character a shortened text must show, with at least least
    // characters ending there (the end of the text, at its last index, is
    // thus kept in place).
    struct Tell {
        int at = 0;
        int least = 1;
        bool operator==(const Tell &other) const = default;
    };
    // A shortened text and which characters of the whole it shows.
    struct Shortened {
        QString text;
        QList<bool> kept;
        bool shows(int index) const { return index >= 0 && index < kept.size() && kept.at(index); }
    };
    // The text shortened to the most that fits, keeping its beginning and
    // each of tells with the characters leading up to it, an ellipsis for
    // each run left out. Where not even the least of that fits, the least
    // is returned; without tells the least is an ellipsis alone.
    static Shortened fitTelling(const QString &text, const QList<Tell> &tells, const Fits &fits);

    // The widths of parts side by side in room pixels: each its whole where
    // all fit. Where not, each its least, and what is left for the groups
    // of parts in turn (indexes into whole), shared evenly within a group up
    // to each part's whole: one that needs less gives the others the rest,
    // and the group's first takes the odd pixels.
    static QList<int> share(
        int room, const QList<int> &whole, const QList<int> &least, const QList<QList<int>> &groups);

    // What tells text from its rivals where it is shortened: the character
    // that tells it from the nearest of them; its end where it is the
    // beginning of one, or where none differs from it (both ends, where
    // texts typed alike differ most often: an ear tag's number, a farm's
    // branch).
    static QList<Tell> tellsAmong(const QString &text, const QStringList &rivals);
    // Where text differs from other, the tell that shows it in shown (text
    // shortened): the first character that differs where shown does not
    // show it yet; where it does, among characters the other text has
    // elsewhere, the run from the beginning to it or from it to the end,
    // whichever is shorter, so that the other cannot be read into it. None
    // where the two are the same.
    static std::optional<Tell> tellApart(const QString &text, const QString &other, const Shortened &shown);

    // Whether text may be what shown shows: shown whole is the text itself;
    // each ellipsis of a shortened text stands for one character or more.
    static bool mightShow(const QString &shown, const QString &text);
};
