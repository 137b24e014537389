#include "PatientLabels.h"

#include "CpfLog.h"
#include "PatientDatabase_p.h"
#include "PatientListModel.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
// The details that may tell patients of one name apart, in the order they
// are looked at. The owner is always shown once names agree; each further
// one only where the patients still alike differ in it.
struct Detail {
    QString (*text)(const PatientQuery::Result &);
    bool always;
};

QString shownOrNone(const QString &value, const char *none)
{
    const QString text = value.simplified();
    return text.isEmpty() ? QString::fromLatin1(none) : text;
}

QString recordNumber(const PatientQuery::Result &p)
{
    return QStringLiteral("no. ") + p.idKey;
}

const Detail kDetails[] = {
    {[](const PatientQuery::Result &p) { return shownOrNone(p.owner, "no owner"); }, true},
    {[](const PatientQuery::Result &p) {
         const QString id = p.id.simplified();
         return id.isEmpty() ? QStringLiteral("no ID") : QStringLiteral("ID ") + id;
     },
        false},
    {[](const PatientQuery::Result &p) { return shownOrNone(p.species, "no species"); }, false},
    {[](const PatientQuery::Result &p) {
         const QString born = p.birthdate.simplified();
         return born.isEmpty() ? QStringLiteral("no birth date") : QStringLiteral("born ") + born;
     },
        false},
    {[](const PatientQuery::Result &p) { return shownOrNone(PatientListModel::genderCell(p), "no gender"); }, false},
    // Nothing the vet entered differs: the record's own number.
    {[](const PatientQuery::Result &p) { return recordNumber(p); }, false},
};
constexpr int kDetailCount = int(std::size(kDetails));

// Adds to details[i], for each patient i of group, the details from level on
// that tell the group's patients apart.
void tellApart(
    const QList<PatientQuery::Result> &patients, const QList<int> &group, int level, QList<QStringList> &details)
{
    if (group.size() < 2 || level >= kDetailCount)
        return;
    const Detail &detail = kDetails[level];
    // Grouped by what the vet would read: blanks and spacing do not count.
    QHash<QString, QList<int>> alike;
    QStringList order;
    for (const int i : group) {
        const QString text = detail.text(patients.at(i));
        if (!alike.contains(text))
            order << text;
        alike[text] << i;
    }
    const bool shown = detail.always || order.size() > 1;
    for (const QString &text : std::as_const(order)) {
        const QList<int> &members = alike.value(text);
        if (shown) {
            for (const int i : members)
                details[i] << text;
        }
        tellApart(patients, members, level + 1, details);
    }
}
} // namespace

QList<LabelParts> PatientLabels::parts(const QList<PatientQuery::Result> &patients)
{
    QHash<QString, QList<int>> namesakes;
    for (int i = 0; i < patients.size(); ++i)
        namesakes[patients.at(i).name.simplified()] << i;
    QList<QStringList> details(patients.size());
    for (const QList<int> &group : std::as_const(namesakes))
        tellApart(patients, group, 0, details);

    QList<LabelParts> labels;
    labels.reserve(patients.size());
    for (int i = 0; i < patients.size(); ++i)
        labels << LabelParts{patients.at(i).name, details.at(i)};
    return labels;
}

QStringList PatientLabels::distinct(const QList<PatientQuery::Result> &patients)
{
    QStringList labels;
    for (const LabelParts &label : parts(patients))
        labels << label.text();
    return labels;
}

LabelParts PatientLabels::lastResort(const PatientQuery::Result &patient)
{
    return LabelParts{patient.name, {recordNumber(patient)}};
}

namespace {
// The columns of the fields, in the order PatientLabels::Field names them.
constexpr const char *kColumns[] = {"name", "owner", "id"};

bool databaseOpen()
{
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).isOpen();
}
} // namespace

QStringList PatientLabels::nearest(Field field, const QString &text)
{
    if (!databaseOpen())
        return {};
    const QString column = QLatin1String(kColumns[int(field)]);
    // Compared as stored (SQLite's binary order, the order of the
    // characters), as the shortening compares them.
    const QString below = QStringLiteral("select %1 from patients where %1 < ? order by %1 desc limit 1").arg(column);
    const QString above = QStringLiteral("select %1 from patients where %1 > ? order by %1 limit 1").arg(column);
    QStringList found;
    for (const QString &statement : {below, above}) {
        QSqlQuery query;
        query.setForwardOnly(true);
        if (PatientDb::run(query, statement, {text}) && query.next())
            found << query.value(0).toString();
    }
    return found;
}

QString PatientLabels::globOf(const QString &shown)
{
    QString glob;
    const QStringList runs = shown.split(FittedLabels::Ellipsis);
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (i > 0)
            glob += QLatin1String("?*");
        for (const QChar c : runs.at(i)) {
            // The pattern's own characters stand for themselves in brackets.
            if (c == u'*' || c == u'?' || c == u'[')
                glob += QLatin1Char('[') + c + QLatin1Char(']');
            else
                glob += c;
        }
    }
    return glob;
}

std::optional<PatientLabels::Texts> PatientLabels::mightBeShown(const Texts &shown, const Texts &whole)
{
    if (!databaseOpen())
        return std::nullopt;
    QStringList where;
    QVariantList values;
    for (int f = 0; f < int(shown.size()); ++f) {
        const QString column = QLatin1String(kColumns[f]);
        const QString &text = shown.at(f);
        const qsizetype cut = text.indexOf(FittedLabels::Ellipsis);
        if (cut < 0) {
            // An empty field may be stored as nothing at all.
            if (text.isEmpty())
                where << QStringLiteral("(%1 is null or %1 = '')").arg(column);
            else
                where << QStringLiteral("%1 = ?").arg(column);
            if (!text.isEmpty())
                values << text;
            continue;
        }
        // The shown beginning bounds the stored texts' sorted range, which
        // their index reads at once; the pattern checks the rest of each.
        const QString beginning = text.left(cut);
        if (!beginning.isEmpty()) {
            where << QStringLiteral("%1 >= ?").arg(column);
            values << beginning;
            if (beginning.back().unicode() < 0xffff) {
                QString past = beginning;
                past.back() = QChar(char16_t(past.back().unicode() + 1));
                where << QStringLiteral("%1 < ?").arg(column);
                values << past;
            }
        }
        where << QStringLiteral("%1 glob ?").arg(column);
        values << globOf(text);
    }
    where << QStringLiteral("not (ifnull(name, '') = ? and ifnull(owner, '') = ? and ifnull(id, '') = ?)");
    for (const QString &text : whole)
        values << (text.isNull() ? QStringLiteral("") : text);
    QSqlQuery query;
    query.setForwardOnly(true);
    const QString statement =
        QStringLiteral("select name, owner, id from patients where %1 limit 1").arg(where.join(QLatin1String(" and ")));
    if (!PatientDb::run(query, statement, values)) {
        CPF_LOG(ERROR, "PatientLabels") << PatientDb::errorText(statement, query);
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    return Texts{query.value(0).toString(), query.value(1).toString(), query.value(2).toString()};
}
