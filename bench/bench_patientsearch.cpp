// The patient search dialog with 10,000 and with 100,000 patients: the first,
// second or third letter typed into its Patient field, from the key to the
// first frame the refilled list paints, the list holding before the key what
// the letters before it find (every patient for the first letter, as when the
// dialog opens). Against the bare PatientQuery of the same search, read to its
// last row, in the same run. Offscreen platform; the control-manager
// stand-in on its fixed port (the dialog reads the current patient): run it
// alone.
#include "ControlManagerSim.h"
#include "LineEditField.h"
#include "MyDialog.h"
#include "NavigableTreeView.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientListField.h"
#include "PatientQuery.h"
#include "Settings.h"
#include "WidgetBench.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

namespace {

// The letters typed: names are spread so that the first is in about one in
// nine, the first two in one in 340 and all three in one in 17,600.
const QString kLetters = QStringLiteral("qrs");

int g_patients = 0;
PatientDialog *g_dialog = nullptr;
bool g_painted = false;

// Notes the list's first paint after a change.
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

// Adds patients up to count, named as the patient-command benchmark names
// them.
void fillTo(int count)
{
    static const char *const species[] = {"Canine", "Feline", "Equine", "Bovine", "Ovine"};
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO patients (name,owner,id,species,birthdate,rfidTag,gender,neutered,"
                                  "weight) VALUES (?,?,?,?,?,?,?,?,?)"));
    for (int i = g_patients; i < count; ++i) {
        QString letters;
        for (int n = i, d = 0; d < 4; ++d, n /= 26)
            letters += QChar('a' + n % 26);
        insert.addBindValue(QStringLiteral("Pat %1 %2").arg(i).arg(letters));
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
    g_patients = count;
}

void report(benchmark::State &state, std::vector<double> &ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))];
}

bool waitForPaint()
{
    return QTest::qWaitFor([] { return g_painted; }, 5000);
}

void BM_BarePatientQuery(benchmark::State &state)
{
    fillTo(int(state.range(0)));
    std::vector<double> ms;
    long rows = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        PatientQuery query(
            true, kLetters.left(int(state.range(1))), QString(), QString(), QString(), QString(), QString());
        while (query.next()) {
            benchmark::DoNotOptimize(query.result());
            ++rows;
        }
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(state, ms);
    state.counters["rows"] = double(rows) / double(std::max<size_t>(ms.size(), 1));
}

void BM_LetterToRefilledList(benchmark::State &state)
{
    fillTo(int(state.range(0)));
    const QString before = kLetters.left(int(state.range(1)) - 1);
    const QChar letter = kLetters.at(before.size());
    QLineEdit *patient = g_dialog->patientField()->lineEdit();
    QAbstractItemView *list = g_dialog->patientList()->view();
    std::vector<double> ms;
    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // What the letters before find listed (every patient for the first
        // letter), the screen painted.
        patient->setText(before);
        g_dialog->dataChanged(QString());
        QCoreApplication::processEvents();
        g_painted = false;
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter.unicode() - 'a'), Qt::NoModifier, QString(letter));
        QCoreApplication::sendEvent(patient, &press);
        if (!waitForPaint()) {
            state.SkipWithError("the list never painted");
            break;
        }
        ms.push_back(timer.nsecsElapsed() / 1e6);
        listed = list->model()->rowCount();
    }
    report(state, ms);
    // The rows the list holds: the matches read so far.
    state.counters["rows"] = listed;
    if (g_dialog->patientText() != before + letter)
        state.SkipWithError("the letter was not typed");
}

// Arguments: patients, letters typed. All at 10,000 patients, then all at
// 100,000: the database only grows.
BENCHMARK(BM_BarePatientQuery)->Args({10000, 1})->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LetterToRefilledList)->Args({10000, 1})->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BarePatientQuery)
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Args({100000, 3})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_LetterToRefilledList)
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Args({100000, 3})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir root;
    if (!prepareWidgetBench(root, "bench_patientsearch"))
        return 1;
    QApplication app(argc, argv);
    sim::ControlManagerSim cm;
    if (!startBenchControlManager(cm, "bench_patientsearch"))
        return 1;
    Settings::setHost(CPF_LOOPBACK_HOST);
    QDir().mkpath(root.path() + QStringLiteral("/home/root"));
    PatientDatabase::setWeightUnitsSource([] { return QStringLiteral("kg"); });
    PatientDatabase::Instance();

    // The dialog's window as the screen shows it, the Patient field focused.
    auto *dialog = new PatientDialog;
    MyDialog *window = dialog->dialogWindow();
    window->setGeometry(0, 0, 800, 572);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        std::fprintf(stderr, "bench_patientsearch: the window never became active\n");
        return 1;
    }
    dialog->patientField()->lineEdit()->setFocus();
    PaintWatch watch;
    dialog->patientList()->view()->viewport()->installEventFilter(&watch);
    g_dialog = dialog;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete dialog;
    return 0;
}
