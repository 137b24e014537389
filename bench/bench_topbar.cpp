// The top bar's update at a change of patient with 100,000 patients stored:
// the current patient's name, owner and ID set one after the other, as a
// change of patient sets them, to the bar's next painted frame. The patients
// are those of a large practice: pets of short names, and herds of cows whose
// names, farms and 15-digit ear tags share long beginnings, so that the bar
// must shorten the texts and look up what tells each from the stored ones;
// and namesakes the bar must look at again once it has shortened the texts
// (twins told apart only by their owners, whose farms differ at their ends;
// cows of one farm and name whose 64-digit tags differ at the end or in the
// middle).
// Counters give p50, p99 and the slowest change in milliseconds (goal: the
// slowest within 50 ms). Offscreen platform at the ZOL3 model's width; the
// control-manager stand-in on its fixed port: run it alone.
#include "ControlManagerSim.h"
#include "PatientDatabase.h"
#include "Settings.h"
#include "TopBar.h"
#include "WidgetBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
using S = Cfg_Settings;

constexpr int kPatients = 100000;
// Pairs of twins; triples of cows with long tags.
constexpr int kTwins = 1000;
constexpr int kTriples = 500;

struct Patient {
    QString name;
    QString owner;
    QString id;
};

// Farms of long names, alike but at their ends; 64 characters at most.
QString farm(int n)
{
    return QStringLiteral("Agrargenossenschaft Oberschwaben Milchviehbetriebe Verbund %1").arg(n, 4, 10, QLatin1Char('0'));
}

// The cows: a herd's names share their beginning; the ear tags a country's.
Patient cow(int i)
{
    return Patient{QStringLiteral("Kuh Nummer %1 Berta vom Oberen Hof am Weidegrund").arg(i, 6, 10, QLatin1Char('0')),
        farm(i % 400), QStringLiteral("276098%1").arg(qint64(100000000) + i * 7919 % 900000000, 9, 10, QLatin1Char('0'))};
}

Patient pet(int i)
{
    static const char *const names[] = {"bella", "luna", "rex", "max", "kira", "balu", "nala", "sam"};
    return Patient{QString::fromLatin1(names[i % 8]), QStringLiteral("owner %1").arg(i % 5000),
        QStringLiteral("%1").arg(i)};
}

// Twin which (0 or 1) of pair k: one name and ear tag, the farms next to
// each other (their names differ only in their last digits).
Patient twin(int k, int which)
{
    return Patient{QStringLiteral("Zwilling %1 Berta vom Oberen Hof am Weidegrund").arg(k, 6, 10, QLatin1Char('0')),
        farm((k + which) % 400), QStringLiteral("276098%1").arg(qint64(200000000) + k, 9, 10, QLatin1Char('0'))};
}

// Cow of triple k: one farm and name, tags of 64 digits alike but the last
// (which 1) or the 27th (which 2).
Patient longTag(int k, int which)
{
    QString tag = QStringLiteral("276098%1")
                      .arg(qint64(300000000) + k, 9, 10, QLatin1Char('0'))
                      .leftJustified(60, QLatin1Char('0'))
        + QStringLiteral("4711");
    if (which == 1)
        tag[63] = u'2';
    else if (which == 2)
        tag[26] = u'9';
    return Patient{QStringLiteral("Kuh Nummer %1 Liesel vom Unteren Hof am Weidegrund").arg(k, 6, 10, QLatin1Char('0')),
        farm(k % 400), tag};
}

// A namesake of either kind, by number.
Patient namesake(int n)
{
    const int twins = 2 * kTwins;
    return n < twins ? twin(n / 2, n % 2) : longTag((n - twins) / 3, (n - twins) % 3);
}

constexpr int kNamesakes = 2 * kTwins + 3 * kTriples;

bool fill()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO patients (name,owner,id,species,birthdate,gender,neutered,weight) "
                                  "VALUES (?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < kPatients + kNamesakes; ++i) {
        const Patient p = i >= kPatients ? namesake(i - kPatients) : i % 3 ? cow(i) : pet(i);
        for (const QString &value : {p.name, p.owner, p.id, QStringLiteral("Bovine"), QStringLiteral("03/01/22"),
                 QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("500")})
            insert.addBindValue(value);
        if (!insert.exec())
            return false;
    }
    return db.commit();
}

TopBar *g_bar = nullptr;
bool g_painted = false;

class PaintWatch : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            g_painted = true;
        return false;
    }
};

// Changes of patient, each to the one next gives, timed to the bar's next
// painted frame.
void changesToBarPainted(benchmark::State &state, const std::function<Patient()> &next)
{
    std::vector<double> ms;
    Patient before;
    for (auto _ : state) {
        // The same patient again changes nothing the bar would paint.
        Patient p = next();
        while (p.name == before.name && p.owner == before.owner && p.id == before.id)
            p = next();
        before = p;
        g_painted = false;
        QElapsedTimer timer;
        timer.start();
        Settings::setValue(S::PATIENT_NAME, p.name);
        Settings::setValue(S::PATIENT_OWNER, p.owner);
        Settings::setValue(S::PATIENT_ID, p.id);
        if (!QTest::qWaitFor([] { return g_painted; }, 5000)) {
            state.SkipWithError("the bar never painted");
            break;
        }
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))];
    state.counters["max_ms"] = ms.back();
}

void BM_PatientChangeToBarPainted(benchmark::State &state)
{
    QRandomGenerator random(4711);
    changesToBarPainted(state, [&random] { return cow(3 * int(random.bounded(kPatients / 3)) + 1); });
}
BENCHMARK(BM_PatientChangeToBarPainted)->Unit(benchmark::kMillisecond)->Iterations(200);

// To random namesakes: the bar finds a stored patient it could be showing
// and makes room for what tells the two apart, then looks again.
void BM_NamesakeChangeToBarPainted(benchmark::State &state)
{
    QRandomGenerator random(4711);
    changesToBarPainted(state, [&random] { return namesake(int(random.bounded(kNamesakes))); });
}
BENCHMARK(BM_NamesakeChangeToBarPainted)->Unit(benchmark::kMillisecond)->Iterations(200);
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    if (!prepareWidgetBench(root, "bench_topbar"))
        return 1;
    QApplication app(argc, argv);
    sim::ControlManagerSim cm;
    if (!startBenchControlManager(cm, "bench_topbar"))
        return 1;
    Settings::setHost(CPF_LOOPBACK_HOST);
    QDir().mkpath(root.path() + QStringLiteral("/home/root"));
    PatientDatabase::setWeightUnitsSource([] { return QStringLiteral("kg"); });
    PatientDatabase::Instance();
    if (!fill()) {
        std::fprintf(stderr, "bench_topbar: the patients could not be stored\n");
        return 1;
    }

    TopBar bar;
    bar.setGeometry(0, 0, 800, 30);
    bar.show();
    if (!QTest::qWaitForWindowExposed(&bar)) {
        std::fprintf(stderr, "bench_topbar: the bar was never shown\n");
        return 1;
    }
    PaintWatch watch;
    for (QWidget *child : bar.findChildren<QWidget *>())
        child->installEventFilter(&watch);
    g_bar = &bar;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
