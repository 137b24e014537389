// Adds numbered rows to the results file at the path given until it is
// killed: the writer a crash or a power cut interrupts. Each row's write is
// reported ("begin", "end"), and the writer holds still before the step
// its arguments after the path name (a write, a step from its start), so
// that the test can kill it there.

#include "KilledWriter.h"
#include "ReproResultsFile.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    killedwriter::holdAsTold(argc, argv);
    const QByteArray header = ReproResultsFile::header(
        QStringLiteral("Clinic"), QStringLiteral("2019Mar05_14.30"), QStringLiteral("Herd, north"));
    qsizetype rows = 0;
    QFile old(path);
    if (old.open(QIODevice::ReadOnly))
        rows = old.readAll().count('\n') - 4;
    for (;; ++rows) {
        const QByteArray row = ReproResultsFile::row({QStringLiteral("10:00:00"), QString::number(rows),
            QStringLiteral("tag \"2\""), QStringLiteral("Group 1"), QString::number(rows), QStringLiteral("1"),
            QStringLiteral("%1_Group 1_0.jpg").arg(rows)});
        killedwriter::beginWrite();
        if (!ReproResultsFile::append(path, header, row))
            return 1;
        killedwriter::endWrite();
    }
}
