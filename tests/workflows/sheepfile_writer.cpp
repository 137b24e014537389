// Rewrites the sheep session file at the path given, one count more each
// time, until it is killed: the writer a crash or a power cut interrupts.
// Each write is reported ("begin", "end") so that the test can kill it
// inside one.

#include "KilledWriter.h"
#include "SheepSessionFile.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    SheepSessionFile::Counts counts;
    for (int n = 0;; ++n) {
        const int index = n % SheepSessionFile::kCounterCount;
        ++counts.counters[index];
        counts.lambs += index >= 1 && index <= 9 ? index : 0;
        ++counts.total;
        const QByteArray bytes = SheepSessionFile::compose(QStringLiteral("Clinic"), QStringLiteral("2019Mar05_14.30"),
            QStringLiteral("Session"), counts);
        killedwriter::report("begin\n");
        if (!SheepSessionFile::write(path, bytes))
            return 1;
        killedwriter::report("end\n");
    }
}
