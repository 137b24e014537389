// Inserts patients in a loop on the device root's database and prints the key
// of each committed row on its own line, until it is killed.
#include "PatientDatabase.h"
#include "PatientInsert.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PatientDatabase::setWeightUnitsSource([] { return QStringLiteral("kg"); });
    PatientDatabase::Instance();
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("Crash %1").arg(i);
        PatientInsert insert(name, QStringLiteral("Owner"), QString::number(i), QStringLiteral("Canine"),
            QStringLiteral("01/15/21"), QString(), QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("12.5"));
        if (insert.hasError()) {
            std::fprintf(stderr, "%s\n", qPrintable(insert.error()));
            return 1;
        }
        std::printf("%d\n", insert.idKey());
        std::fflush(stdout);
    }
}
