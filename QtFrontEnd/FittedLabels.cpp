#include "FittedLabels.h"

#include <QHash>
#include <QSet>

#include <algorithm>

const QString FittedLabels::Ellipsis = QStringLiteral("\u2026");

QString LabelParts::text() const
{
    return details.isEmpty() ? head
                             : head + QStringLiteral(" (") + details.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QStringList LabelParts::toList() const
{
    return QStringList{head} + details;
}

LabelParts LabelParts::fromList(const QStringList &list)
{
    return list.isEmpty() ? LabelParts{} : LabelParts{list.first(), list.mid(1)};
}

namespace {
// One part of a label as it is shown.
struct Piece {
    QString text;
    // The character that tells the part from the same part of the labels
    // alike before it (their heads, for a head): its index, the length of the
    // text when another goes on where this one ends, -1 when none differs.
    int core = -1;
    bool head = false;
    // Characters shown.
    int keep = 0;
    // The fewest characters a part no other label differs in may show.
    int least = 1;

    int size() const { return int(text.size()); }
    // Where what tells the part apart ends.
    int tellingEnd() const { return std::min(core + 1, size()); }
    // The fewest characters that still show what tells it apart.
    int fewest() const { return core < 0 ? 1 : std::min(tellingEnd(), 2); }

    QString shown() const
    {
        // An ellipsis in place of a single character would save nothing.
        if (keep >= size() - 1)
            return text;
        const int end = tellingEnd();
        if (core < 0 || keep >= end)
            return text.left(keep) + FittedLabels::Ellipsis;
        // Too few characters for all up to the telling one: the beginning,
        // then those that lead up to it, then an ellipsis for the rest.
        const int begin = std::max(1, keep / 3);
        const int window = keep - begin;
        const QString rest = size() - end > 1 ? FittedLabels::Ellipsis : text.mid(end);
        if (end - window - begin <= 1)
            return text.left(end) + rest;
        return text.left(begin) + FittedLabels::Ellipsis + text.mid(end - window, window) + rest;
    }
};

QString joined(const QList<Piece> &pieces)
{
    LabelParts parts{pieces.first().shown(), {}};
    for (qsizetype i = 1; i < pieces.size(); ++i)
        parts.details << pieces.at(i).shown();
    return parts.text();
}

int commonPrefix(const QString &a, const QString &b)
{
    const auto [ai, bi] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return int(ai - a.begin());
}

// The labels in pieces, each piece with the character that tells it from
// the same piece of every other label whose pieces before it are the same.
QList<QList<Piece>> piecesOf(const QList<LabelParts> &labels)
{
    QList<QList<Piece>> all;
    all.reserve(labels.size());
    // The texts each piece takes after each run of pieces before it.
    QHash<QString, QSet<QString>> rivals;
    QList<QStringList> keys;
    for (const LabelParts &label : labels) {
        const QStringList parts = label.toList();
        QList<Piece> pieces;
        QStringList labelKeys;
        QString before;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            pieces << Piece{parts.at(i), -1, i == 0, int(parts.at(i).size())};
            labelKeys << before;
            rivals[before].insert(parts.at(i));
            before += parts.at(i) + QChar(0x1f);
        }
        all << pieces;
        keys << labelKeys;
    }
    // The nearest rival of a text is beside it in sorted order.
    QHash<QString, QHash<QString, int>> cores;
    for (auto it = rivals.cbegin(); it != rivals.cend(); ++it) {
        QStringList texts(it->cbegin(), it->cend());
        std::sort(texts.begin(), texts.end());
        QHash<QString, int> &core = cores[it.key()];
        for (qsizetype i = 0; i < texts.size(); ++i) {
            int nearest = -1;
            if (i > 0)
                nearest = std::max(nearest, commonPrefix(texts.at(i), texts.at(i - 1)));
            if (i + 1 < texts.size())
                nearest = std::max(nearest, commonPrefix(texts.at(i), texts.at(i + 1)));
            core.insert(texts.at(i), nearest);
        }
    }
    for (qsizetype l = 0; l < all.size(); ++l) {
        for (qsizetype i = 0; i < all[l].size(); ++i)
            all[l][i].core = cores.value(keys.at(l).at(i)).value(all[l].at(i).text, -1);
    }
    return all;
}

// Takes characters from the pieces, in three rounds, until the label fits:
// the head beyond what tells it apart and the details no other label
// differs in; the details beyond what tells them apart; then the middles of
// the parts that tell. Within a round the longest shown piece gives first.
// The shortened text, and whether it fits; the shortest there is when
// nothing does.
std::pair<QString, bool> shorten(QList<Piece> &pieces, const FittedLabels::Fits &fits)
{
    using Floor = int (*)(const Piece &);
    const Floor rounds[] = {
        [](const Piece &p) { return p.core < 0 ? p.least
                                 : p.head      ? p.tellingEnd()
                                               : p.size(); },
        [](const Piece &p) { return p.core < 0 ? p.least : p.tellingEnd(); },
        [](const Piece &p) { return p.core < 0 ? p.least : p.fewest(); },
    };
    QString text = joined(pieces);
    for (const Floor floor : rounds) {
        while (!fits(text)) {
            Piece *longest = nullptr;
            for (Piece &piece : pieces) {
                if (piece.keep > floor(piece) && (!longest || piece.keep >= longest->keep))
                    longest = &piece;
            }
            if (!longest)
                break;
            --longest->keep;
            text = joined(pieces);
        }
        if (fits(text))
            return {text, true};
    }
    return {text, false};
}
} // namespace

QStringList FittedLabels::fit(const QList<LabelParts> &labels, const Fits &fits, const QList<LabelParts> &lastResort)
{
    QStringList shown;
    shown.reserve(labels.size());
    QList<bool> whole;
    for (const LabelParts &label : labels) {
        const QString text = label.text();
        whole << fits(text);
        shown << (whole.last() ? text : QString());
    }
    if (!whole.contains(false))
        return shown;

    QList<QList<Piece>> pieces = piecesOf(labels);
    QList<bool> resort(labels.size(), false);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (!whole.at(i)) {
            const auto [text, fitting] = shorten(pieces[i], fits);
            shown[i] = text;
            resort[i] = !fitting;
        }
    }
    // Texts that two different labels came to share.
    QHash<QString, QList<qsizetype>> byText;
    for (qsizetype i = 0; i < labels.size(); ++i)
        byText[shown.at(i)] << i;
    for (const QList<qsizetype> &alike : std::as_const(byText)) {
        QSet<QString> texts;
        for (const qsizetype i : alike)
            texts.insert(labels.at(i).text());
        if (texts.size() < 2)
            continue;
        for (const qsizetype i : alike)
            resort[i] = resort.at(i) || !whole.at(i);
    }
    if (lastResort.size() != labels.size())
        return shown;
    // A last resort tells its label apart by its details (a record's
    // number), which it shows whole: its head gives all it must.
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (!resort.at(i) || lastResort.at(i) == LabelParts{})
            continue;
        QList<Piece> resortPieces;
        for (const QString &part : lastResort.at(i).toList()) {
            Piece piece{part, -1, resortPieces.isEmpty(), int(part.size())};
            piece.least = piece.head ? 0 : piece.size();
            resortPieces << piece;
        }
        shown[i] = shorten(resortPieces, fits).first;
    }
    return shown;
}

QString FittedLabels::fitAmong(const QString &text, const QStringList &rivals, const Fits &fits)
{
    if (fits(text))
        return text;
    QList<LabelParts> labels{LabelParts{text, {}}};
    for (const QString &rival : rivals) {
        if (rival != text)
            labels << LabelParts{rival, {}};
    }
    QList<QList<Piece>> pieces = piecesOf(labels);
    return shorten(pieces.first(), fits).first;
}

namespace {
// The kept characters of text as they are shown: each run left out is an
// ellipsis, but a single character, which the ellipsis would not save, is
// shown (and so marked kept).
QString rendered(const QString &text, QList<bool> &kept)
{
    const qsizetype n = text.size();
    QString shown;
    for (qsizetype i = 0; i < n;) {
        if (kept.at(i)) {
            shown += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < n && !kept.at(end))
            ++end;
        if (end - i == 1) {
            kept[i] = true;
            shown += text.at(i);
        } else {
            shown += FittedLabels::Ellipsis;
        }
        i = end;
    }
    return shown;
}
} // namespace

FittedLabels::Shortened FittedLabels::fitTelling(const QString &text, const QList<Tell> &tells, const Fits &fits)
{
    const int n = int(text.size());
    if (n == 0 || fits(text))
        return {text, QList<bool>(n, true)};
    // A window of characters ending at each telling one.
    struct Window {
        int at;
        int size;
    };
    QList<Window> windows;
    for (const Tell &tell : tells) {
        const int at = std::clamp(tell.at, 0, n - 1);
        windows << Window{at, std::clamp(tell.least, 1, at + 1)};
    }
    const auto make = [&](int prefix, const QList<Window> &with) {
        Shortened s{QString(), QList<bool>(n, false)};
        for (int i = 0; i < prefix; ++i)
            s.kept[i] = true;
        for (const Window &w : with) {
            for (int i = w.at - w.size + 1; i <= w.at; ++i)
                s.kept[i] = true;
        }
        s.text = rendered(text, s.kept);
        return s;
    };
    // The least: the first character and each window at its least; an
    // ellipsis alone without tells.
    int prefix = windows.isEmpty() ? 0 : 1;
    Shortened best = make(prefix, windows);
    if (!fits(best.text))
        return best;
    // Grown in turns while something still fits: each window by two
    // characters for every one of the beginning, since the characters
    // leading up to a telling one are what the vet compares.
    const int steps = 2 * int(windows.size()) + 1;
    for (bool grown = true; grown;) {
        grown = false;
        for (int step = 0; step < steps; ++step) {
            int nextPrefix = prefix;
            QList<Window> next = windows;
            if (step + 1 < steps) {
                Window &w = next[step % windows.size()];
                if (w.size > w.at)
                    continue;
                ++w.size;
            } else {
                if (nextPrefix >= n)
                    continue;
                ++nextPrefix;
            }
            Shortened tried = make(nextPrefix, next);
            if (!fits(tried.text))
                continue;
            prefix = nextPrefix;
            windows = next;
            best = std::move(tried);
            grown = true;
        }
    }
    return best;
}

namespace {
int commonSuffix(const QString &a, const QString &b)
{
    const auto [ai, bi] = std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend());
    return int(ai - a.rbegin());
}
} // namespace

QList<FittedLabels::Tell> FittedLabels::tellsAmong(const QString &text, const QStringList &rivals)
{
    const int n = int(text.size());
    if (n == 0)
        return {};
    int core = -1;
    for (const QString &rival : rivals) {
        if (rival != text)
            core = std::max(core, commonPrefix(text, rival));
    }
    if (core < 0 || core >= n)
        return {Tell{n - 1, 1}};
    return {Tell{core, 1}};
}

std::optional<FittedLabels::Tell> FittedLabels::tellApart(
    const QString &text, const QString &other, const Shortened &shown)
{
    const int n = int(text.size());
    if (text == other || n == 0)
        return std::nullopt;
    const int first = commonPrefix(text, other);
    if (first >= n)
        return Tell{n - 1, 1};
    if (!shown.shows(first))
        return Tell{first, 1};
    const int last = n - 1 - commonSuffix(text, other);
    if (last < 0 || first + 1 <= n - last)
        return Tell{first, first + 1};
    return Tell{n - 1, n - last};
}

bool FittedLabels::mightShow(const QString &shown, const QString &text)
{
    if (!shown.contains(Ellipsis))
        return shown == text;
    const QStringList runs = shown.split(Ellipsis);
    const QString &first = runs.first();
    const QString &last = runs.last();
    if (!text.startsWith(first))
        return false;
    // Each run as early as it can be, which leaves the most for the rest.
    qsizetype at = first.size();
    for (qsizetype i = 1; i + 1 < runs.size(); ++i) {
        const qsizetype found = text.indexOf(runs.at(i), at + 1);
        if (found < 0)
            return false;
        at = found + runs.at(i).size();
    }
    return text.size() - last.size() >= at + 1 && text.endsWith(last);
}

QList<int> FittedLabels::share(
    int room, const QList<int> &whole, const QList<int> &least, const QList<QList<int>> &groups)
{
    int wholeSum = 0;
    for (const int w : whole)
        wholeSum += w;
    if (wholeSum <= room)
        return whole;
    QList<int> width(whole.size());
    int rest = room;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        width[i] = std::min(i < least.size() ? least.at(i) : 0, whole.at(i));
        rest -= width.at(i);
    }
    for (QList<int> group : groups) {
        while (rest > 0 && !group.isEmpty()) {
            const int even = rest / int(group.size());
            QList<int> wanting;
            for (const int i : std::as_const(group)) {
                const int need = std::max(0, whole.at(i) - width.at(i));
                if (need <= even) {
                    width[i] += need;
                    rest -= need;
                } else {
                    wanting << i;
                }
            }
            if (wanting.size() == group.size()) {
                for (const int i : std::as_const(wanting)) {
                    width[i] += even;
                    rest -= even;
                }
                width[wanting.first()] += rest;
                rest = 0;
            }
            group = wanting;
        }
    }
    return width;
}
