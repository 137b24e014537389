// The Testing dialog's update of "bin" from a stick (ServiceCopy::copyFolder:
// the new set put together and flushed beside the old one, then swapped in)
// against `cp -R` of the same tree, both followed by `sync`, same disk, same
// run: a "bin" tree of 200 MB in 300 files over a few folders (a few large
// programs, many small ones). The data lies in a temporary folder beside the
// build, removed at the end.
#include "ServiceCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

QTemporaryDir *root = nullptr;
QString source;
qint64 treeBytes = 0;

bool makeTree()
{
    source = root->path() + QStringLiteral("/stick/bin");
    // 4 programs of 35 MB and 296 files of about 200 KB: 200 MB in 300 files.
    QByteArray big(35LL << 20, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(big.data()), big.size() / 4);
    const qint64 smallSize = ((200LL << 20) - 4 * big.size()) / 296;
    for (int i = 0; i < 300; ++i) {
        const QString folder = source + (i < 4 ? QString() : QStringLiteral("/lib%1").arg(i % 6));
        if (!QDir().mkpath(folder))
            return false;
        QFile out(folder + QStringLiteral("/file%1").arg(i, 3, 10, QLatin1Char('0')));
        const qint64 size = i < 4 ? big.size() : smallSize;
        big[0] = char(i); // no two files alike
        if (!out.open(QIODevice::WriteOnly) || out.write(big.constData(), size) != size)
            return false;
        out.setPermissions(out.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
        treeBytes += size;
    }
    ::sync();
    return true;
}

QString freshTarget(const char *name)
{
    const QString target = root->path() + QStringLiteral("/target_") + QLatin1String(name);
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    ::sync();
    return target;
}

void BM_ServiceCopy(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget("service") + QStringLiteral("/bin");
        state.ResumeTiming();
        if (!ServiceCopy::copyFolder(source, target))
            state.SkipWithError("copy failed");
        ::sync();
    }
    state.SetBytesProcessed(treeBytes * state.iterations());
}

void BM_CpR(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshTarget("cp") + QStringLiteral("/bin");
        QDir().mkpath(target);
        QStringList args{QStringLiteral("-R")};
        for (const QString &entry : QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            args << source + QLatin1Char('/') + entry;
        state.ResumeTiming();
        if (QProcess::execute(QStringLiteral("cp"), args + QStringList{target + QLatin1Char('/')}) != 0)
            state.SkipWithError("cp failed");
        ::sync();
    }
    state.SetBytesProcessed(treeBytes * state.iterations());
}

} // namespace

BENCHMARK(BM_ServiceCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CpR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qunsetenv("VELTRIN_ROOT");
    root = new QTemporaryDir(QDir::currentPath() + QStringLiteral("/bench_servicecopy_XXXXXX"));
    if (!root->isValid() || !makeTree()) {
        delete root;
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete root;
    return 0;
}
