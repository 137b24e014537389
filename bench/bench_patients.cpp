// The patient commands on 100,000 patients: each search read to its last row
// through PatientQuery, against one plain prepared SQLite statement of the
// same meaning on the same file. Counters give p50 and p99 in milliseconds
// and the ratio of the p99s (goal: PatientQuery p99 at most 5 ms). Then the
// first screenful of the patient list's substring searches: the first page
// its model reads (goal: p99 at most 5 ms).
#include "PatientDatabase.h"
#include "PatientListModel.h"
#include "PatientQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <vector>

namespace {

// Rows are numbered i = 0 to 99999, and the fixed search values below (4711, 711, Feline) must
// name a row within that range.
constexpr int Patients = 100000;
QString g_file;
// Set at the end of fill(); both sides of ByKey read it when they run, so they look up the same
// patient.
int g_key = 0;
QString g_dupName;

// The values double as benchmark arguments and as indexes into names in registerAll() and into the
// two p99 vectors, so a new kind needs an entry in each.
enum Kind { OneLetter, ThreeLetters, Duplicate, ByTag, ByKey };

// The statement PatientQuery runs for each kind, with its values.
struct Plain {
    // Points into a static string of plainFor() and holds only until that function is next called.
    const char *sql;
    std::vector<std::string> values;
};

// Ten columns, the number BM_PlainSqlite reads from each row.
const char *const Select = "select distinct idKey,name,owner,id,species,birthdate,rfidTag,gender,neutered,weight "
                           "FROM patients";

Plain plainFor(Kind kind)
{
    // The static string outlives the return, which hands out its c_str(); a local one would leave
    // Plain::sql dangling.
    const std::string distinct = Select;
    static std::string sql;
    switch (kind) {
    case OneLetter: sql = distinct + " WHERE name like ? escape '\\' "; return {sql.c_str(), {"%q%"}};
    case ThreeLetters: sql = distinct + " WHERE name like ? escape '\\' "; return {sql.c_str(), {"%qrs%"}};
    case Duplicate:
        // No wildcards here, so each like matches the whole value. The four values all come from
        // row 4711 of fill(): 4711 % 1000 = 711 gives the owner, 4711 % 5 = 1 gives Feline.
        sql = distinct
            + " WHERE name like ? escape '\\'  AND owner like ? escape '\\'  AND id like ? escape '\\' "
              " AND species like ? escape '\\' ";
        return {sql.c_str(), {g_dupName.toStdString(), "Owner 711", "4711", "Feline"}};
    case ByTag:
        sql = "select idKey,name,owner,id,species,birthdate,rfidTag,gender,neutered,weight FROM patients WHERE "
              "rfidTag like ? escape '\\' ";
        return {sql.c_str(), {"TAG4711"}};
    case ByKey: sql = distinct + " where idKey = ?"; return {sql.c_str(), {std::to_string(g_key)}};
    }
    return {};
}

// Builds the query and reads it to the end, both inside the caller's timing. rows is added to, not
// reset, so the caller divides by the number of runs.
void runCommand(Kind kind, long &rows)
{
    std::unique_ptr<PatientQuery> query;
    switch (kind) {
    case OneLetter: query = std::make_unique<PatientQuery>(true, "q", "", "", "", "", ""); break;
    case ThreeLetters: query = std::make_unique<PatientQuery>(true, "qrs", "", "", "", "", ""); break;
    case Duplicate:
        query = std::make_unique<PatientQuery>(false, g_dupName, "Owner 711", "4711", "Feline", "", "");
        break;
    case ByTag: query = std::make_unique<PatientQuery>(QStringLiteral("TAG4711")); break;
    case ByKey: query = std::make_unique<PatientQuery>(g_key); break;
    }
    while (query->next()) {
        benchmark::DoNotOptimize(query->result());
        ++rows;
    }
}

// Sorts ms in place and picks by index: with 200 samples p50 is ms[100] and p99 is ms[198]. With
// few samples p99 is simply the slowest: 10 give index 9. No samples, no counters.
void report(benchmark::State &state, std::vector<double> &ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))];
}

// Indexed by Kind; 0 means that kind has not been measured yet.
std::vector<double> g_commandP99(5), g_plainP99(5);

void BM_PatientQuery(benchmark::State &state)
{
    const Kind kind = Kind(state.range(0));
    std::vector<double> ms;
    long rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        runCommand(kind, rows);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(state, ms);
    state.counters["rows"] = double(rows) / double(ms.size());
    g_commandP99[kind] = state.counters["p99_ms"];
    // Stays 0 when a filter leaves the plain benchmark out; the ratio is then omitted rather than
    // divided by zero.
    if (g_plainP99[kind] > 0)
        state.counters["p99_ratio"] = g_commandP99[kind] / g_plainP99[kind];
}

// Opening and preparing happen once, outside the timing; each sample covers only reset, bind and
// reading every row.
void BM_PlainSqlite(benchmark::State &state)
{
    const Kind kind = Kind(state.range(0));
    sqlite3 *db = nullptr;
    sqlite3_open_v2(g_file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const Plain plain = plainFor(kind);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, plain.sql, -1, &stmt, nullptr);
    std::vector<double> ms;
    long rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        sqlite3_reset(stmt);
        for (size_t i = 0; i < plain.values.size(); ++i)
            sqlite3_bind_text(stmt, int(i) + 1, plain.values[i].c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < 10; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            ++rows;
        }
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Must come before the close: sqlite3_close fails with SQLITE_BUSY while a statement is still
    // open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    report(state, ms);
    state.counters["rows"] = double(rows) / double(ms.size());
    g_plainP99[kind] = state.counters["p99_ms"];
}

// The page a search in the patient list reads before its first paint.
void BM_FirstScreenful(benchmark::State &state)
{
    const QString pattern = state.range(0) == OneLetter ? QStringLiteral("q") : QStringLiteral("qrs");
    PatientListModel model;
    std::vector<double> ms;
    long rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        model.search({true, pattern});
        ms.push_back(timer.nsecsElapsed() / 1e6);
        // Counts what the model holds right after the search, which can be fewer rows than match.
        rows += model.rowCount();
    }
    report(state, ms);
    state.counters["rows"] = double(rows) / double(ms.size());
}

// The plain statement runs first so that the command's ratio can be given.
void registerAll()
{
    // In the order of Kind, since k serves as both the index here and the benchmark's argument.
    const char *names[] = {"one_letter", "three_letters", "duplicate", "by_tag", "by_key"};
    for (int k = 0; k < 5; ++k) {
        benchmark::RegisterBenchmark((std::string("BM_PlainSqlite/") + names[k]).c_str(), BM_PlainSqlite)->Arg(k);
        benchmark::RegisterBenchmark((std::string("BM_PatientQuery/") + names[k]).c_str(), BM_PatientQuery)->Arg(k);
    }
    for (int k : {OneLetter, ThreeLetters})
        benchmark::RegisterBenchmark((std::string("BM_FirstScreenful/") + names[k]).c_str(), BM_FirstScreenful)->Arg(k);
}

// Inserts through Qt's default connection, in one transaction so that SQLite does not commit each
// of the 100,000 rows separately.
void fill()
{
    static const char *const species[] = {"Canine", "Feline", "Equine", "Bovine", "Ovine"};
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO patients (name,owner,id,species,birthdate,rfidTag,gender,neutered,"
                                  "weight) VALUES (?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < Patients; ++i) {
        // Names of letters spread so that a one-letter search finds some and a
        // three-letter one few.
        QString letters;
        // Writes i in base 26, lowest digit first: 30 gives "ebaa". "qrs" therefore starts at i =
        // 12626 and recurs every 17576 rows, five names in all.
        for (int n = i, d = 0; d < 4; ++d, n /= 26)
            letters += QChar('a' + n % 26);
        const QString name = QStringLiteral("Pat %1 %2").arg(i).arg(letters);
        // Kept for the Duplicate search, which needs the exact name: "Pat 4711 fzga".
        if (i == 4711)
            g_dupName = name;
        insert.addBindValue(name);
        insert.addBindValue(QStringLiteral("Owner %1").arg(i % 1000));
        insert.addBindValue(QString::number(i));
        insert.addBindValue(QString::fromLatin1(species[i % 5]));
        insert.addBindValue(QStringLiteral("01/15/2020"));
        insert.addBindValue(QStringLiteral("TAG%1").arg(i));
        insert.addBindValue(i % 2 ? QStringLiteral("M") : QStringLiteral("F"));
        insert.addBindValue(QStringLiteral("N"));
        insert.addBindValue(QStringLiteral("12.5"));
        insert.exec();
    }
    db.commit();
    g_key = Patients / 2;
}

} // namespace

// The order matters: the root variable, its directory and the weight units source are in place
// before PatientDatabase::Instance(), and the table is filled before any benchmark runs. The
// temporary directory, database included, is removed when root goes out of scope.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("VELTRIN_ROOT", QFile::encodeName(root.path()));
    QDir().mkpath(root.path() + QStringLiteral("/home/root"));
    g_file = root.path() + QString::fromLatin1(PatientDatabase::DevicePath);
    PatientDatabase::setWeightUnitsSource([] { return QStringLiteral("kg"); });
    PatientDatabase::Instance();
    fill();
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
