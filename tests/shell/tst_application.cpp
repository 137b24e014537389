// The front end's application object, apart from any window: what it sets up
// for the whole process.

#include "VeltrinApplication.h"

#include <QPixmap>
#include <QPixmapCache>
#include <QTest>

class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every dialog's radio indicators and every status icon the bars set are
    // new pictures in Qt's pixmap cache, never asked for again once their
    // widget is gone: the cache must let go of old ones long before a day of
    // keys has filled it (Qt's own bound is 10 MB).
    void pixmapCacheLetsGoOfOldPictures()
    {
        constexpr int kPictures = 24; // 256 KiB each: 6 MiB in all
        QList<QPixmapCache::Key> keys;
        for (int i = 0; i < kPictures; ++i) {
            QPixmap picture(256, 256);
            picture.fill(QColor(i, 0, 0));
            keys << QPixmapCache::insert(picture);
        }
        int held = 0;
        for (const QPixmapCache::Key &key : std::as_const(keys)) {
            QPixmap found;
            held += QPixmapCache::find(key, &found) ? 1 : 0;
        }
        QVERIFY2(held <= 2, qPrintable(QStringLiteral("%1 of %2 pictures still cached").arg(held).arg(kPictures)));
        QPixmap newest;
        QVERIFY(QPixmapCache::find(keys.last(), &newest));
    }
};

int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_application.moc"
