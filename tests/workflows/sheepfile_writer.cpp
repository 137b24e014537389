// Rewrites the sheep session file at the path given, one count more each
// time, until it is killed: the writer a crash or a power cut interrupts.
// Each write is reported ("begin", "end"), and the writer holds still before
// the step its arguments after the path name (a write, a step from its
// start), so that the test can kill it there.

#include "KilledWriter.h"
#include "SheepSessionFile.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    killedwriter::holdAsTold(argc, argv);
    SheepSessionFile::Counts counts;
    for (int n = 0;; ++n) {
        const int index = n % SheepSessionFile::kCounterCount;
        ++counts.counters[index];
        counts.lambs += index >= 1 && index <= 9 ? index : 0;
        ++counts.total;
        const QByteArray bytes = SheepSessionFile::compose(QStringLiteral("Clinic"), QStringLiteral("2019Mar05_14.30"),
            QStringLiteral("Session"), counts);
        killedwriter::beginWrite();
        if (!SheepSessionFile::write(path, bytes))
            return 1;
        killedwriter::endWrite();
    }
}
