// The keypad picture widget: the description reader, the scaling of picture
// and zones together, the outlines and what shade/unshade keep, and the four
// compiled-in descriptions checked against their pictures.

#include "InvisibleButton.h"
#include "KeyContainer.h"
#include "KeyPadFile.h"
#include "KeyPadLayout.h"
#include "KeyPadWidget.h"
#include "StdoutCapture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// The two rings of a zone shaded as released, outer then inner. shade(true) draws black and white
// instead, so one pixel of the outer ring tells the two states apart.
const QColor kDarkBlue(0, 0, 128);
const QColor kBlue(0, 0, 255);

// Handed to parseLine as its name lookup, so the rows of readsLines and the check of the
// compiled-in descriptions resolve Key_ names through KeyContainer.
int lookup(const QString &name)
{
    return KeyContainer::Value(name);
}

// A picture of distinct pixels, so that any change shows.
QPixmap patterned(int width, int height)
{
    // Pixel (20, 10) is (140, 50, 90). Neither outline blue occurs in the pattern: red and green
    // are both 0 only where x and y are multiples of 256, and there the blue is 0 too. A test that
    // finds kDarkBlue in an unscaled picture has therefore found an outline.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    return QPixmap::fromImage(image);
}

// Coordinates are those of the label's pixmap. They agree with a zone's geometry because
// KeyPadLayout puts the label at (0, 0) at exactly the size of the scaled picture.
QColor pixel(const QLabel *label, int x, int y)
{
    return label->pixmap().toImage().pixelColor(x, y);
}

// Lays the widget out at the picture's own size.
void layOut(KeyPadWidget &widget)
{
    // At the size hint the scale is 1, so a zone's geometry can be compared with the numbers in
    // its description without conversion.
    widget.resize(widget.sizeHint());
    widget.show();
    // A failed QVERIFY returns from this helper only: the failure is recorded, but the calling
    // test runs on.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Handles what showing the widget has queued, so that geometry and pixmap are settled before a
    // test reads them.
    QCoreApplication::processEvents();
}

struct Described {
    const char *file;
    QSize size;
    int zones;
    QList<int> doubled;
};
} // namespace

// Each slot builds its own widget or layout, and the slots share nothing but the temporary folder.
// A new test should pick file names no other slot uses, since write and writePicture replace an
// existing file of the same name. A slot ending in _data fills the table for the slot it is named
// after, which then runs once per row.
class TestKeyPadWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the full path, or an empty string if the file can't be opened. The QFile is closed
    // as the function returns, which flushes the content before a widget reads it.
    QString write(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        return file.fileName();
    }
    QString writePicture(const QString &name, int width, int height)
    {
        const QString path = m_dir.filePath(name);
        // The suffix picks the format. PNG loses nothing, so a picture read back by the widget
        // still equals patterned() pixel for pixel, as outlinesAndTheirColours expects at the
        // middle of its zone.
        return patterned(width, height).save(path) ? path : QString();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Each row gives a line and what parseLine should make of it. Rect and key count only in rows
    // of kind Key; the image column is compared for every kind, so it has to be empty wherever no
    // picture is named.
    void readsLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("image");
        using L = KeyPadFile::Line;
        // A quoted character stands for its character code: '1' is 49, and 'Q' below is 0x51, the
        // same value as Qt::Key_Q.
        QTest::newRow("quoted digit") << "1,2,3,4,'1'" << int(L::Key) << QRect(1, 2, 3, 4) << 49 << "";
        QTest::newRow("quoted letter") << "1,2,3,4,'Q'" << int(L::Key) << QRect(1, 2, 3, 4) << 0x51 << "";
        QTest::newRow("hex") << "1,2,3,4,0x41" << int(L::Key) << QRect(1, 2, 3, 4) << 65 << "";
        QTest::newRow("decimal") << "1,2,3,4,65" << int(L::Key) << QRect(1, 2, 3, 4) << 65 << "";
        // Only a lower-case 0x marks a hex number. 0X41 is read as decimal, fails at the X and
        // ends as 0, not 65.
        QTest::newRow("capital X is decimal") << "1,2,3,4,0X41" << int(L::Key) << QRect(1, 2, 3, 4) << 0 << "";
        QTest::newRow("bad hex") << "1,2,3,4,0xzz" << int(L::Key) << QRect(1, 2, 3, 4) << 0 << "";
        QTest::newRow("device key") << "1,2,3,4,Key_Freeze" << int(L::Key) << QRect(1, 2, 3, 4)
                                    << int(KeyContainer::Key_Freeze) << "";
        QTest::newRow("device name before Qt's")
            << "1,2,3,4,Key_Help" << int(L::Key) << QRect(1, 2, 3, 4) << int(KeyContainer::Key_Help) << "";
        QTest::newRow("Qt key") << "1,2,3,4,Key_F1" << int(L::Key) << QRect(1, 2, 3, 4) << int(Qt::Key_F1) << "";
        // An unknown name gives -1, unlike an unreadable number, which gives 0.
        // descriptionsMatchTheirPictures relies on -1 to find misspelt names.
        QTest::newRow("unknown name") << "1,2,3,4,Key_Nothing" << int(L::Key) << QRect(1, 2, 3, 4) << -1 << "";
        // The device's Key_Select has the value of Qt::Key_Return. Qt has a Key_Select of its own
        // with another value, so this row also shows that the device's names come first.
        QTest::newRow("blanks and comment") << " 10, 20 ,30,  40 , Key_Select // enter" << int(L::Key)
                                            << QRect(10, 20, 30, 40) << int(Qt::Key_Return) << "";
        // Blanks are removed from the whole line first, so ' ' arrives as two quotes in a row. The
        // character after the opening quote is then the closing one, code 39.
        QTest::newRow("quoted blank is the quote") << "1,2,3,4,' '" << int(L::Key) << QRect(1, 2, 3, 4) << 39 << "";
        // The comment is cut off before quotes are looked at. What remains is 1,2,3,4,' and a lone
        // quote has no character to give, hence key 0. The single slash in the next row starts no
        // comment and is kept.
        QTest::newRow("comment inside quotes") << "1,2,3,4,'//'" << int(L::Key) << QRect(1, 2, 3, 4) << 0 << "";
        QTest::newRow("quoted slash") << "1,2,3,4,'/'" << int(L::Key) << QRect(1, 2, 3, 4) << 47 << "";
        QTest::newRow("not a number is 0") << "a,2,b,4,7" << int(L::Key) << QRect(0, 2, 0, 4) << 7 << "";
        // Each coordinate is judged by itself: 1 stays while the three others become 0. The limit
        // is 65535 either way, as the next row shows, so x + width can't exceed 131070 and stays
        // far from overflowing an int.
        QTest::newRow("coordinates out of range are 0")
            << "1,2147483647,65536,-65536,5" << int(L::Key) << QRect(1, 0, 0, 0) << 5 << "";
        QTest::newRow("largest coordinates kept")
            << "-65535,2,65535,4,5" << int(L::Key) << QRect(-65535, 2, 65535, 4) << 5 << "";
        QTest::newRow("sixth field ignored") << "1,2,3,4,5,6" << int(L::Key) << QRect(1, 2, 3, 4) << 5 << "";
        // A key line needs five fields; with fewer it is ignored as a whole, and no rectangle is
        // kept from it.
        QTest::newRow("four fields") << "1,2,3,4" << int(L::Ignored) << QRect() << 0 << "";
        QTest::newRow("empty") << "" << int(L::Ignored) << QRect() << 0 << "";
        QTest::newRow("comment only") << "// 1,2,3,4,5" << int(L::Ignored) << QRect() << 0 << "";
        QTest::newRow("image") << "image=a/b.png" << int(L::Image) << QRect() << 0 << "a/b.png";
        // The blank inside the name goes as well, so a description can't name a picture whose path
        // contains one.
        QTest::newRow("image with blanks") << "image = a b.png // pic" << int(L::Image) << QRect() << 0 << "ab.png";
        QTest::newRow("IMAGE in capitals") << "IMAGE=x.png" << int(L::Image) << QRect() << 0 << "x.png";
        QTest::newRow("image up to the next equals") << "Image=x.png=y" << int(L::Image) << QRect() << 0 << "x.png";
    }
    void readsLines()
    {
        QFETCH(QString, line);
        QFETCH(int, kind);
        QFETCH(QRect, rect);
        QFETCH(int, key);
        QFETCH(QString, image);
        const KeyPadFile::Line read = KeyPadFile::parseLine(line, lookup);
        QCOMPARE(int(read.kind), kind);
        // For the other kinds the rows hold only placeholders in these two columns, so they are
        // not compared.
        if (kind == KeyPadFile::Line::Key) {
            QCOMPARE(read.rect, rect);
            QCOMPARE(read.key, key);
        }
        QCOMPARE(read.image, image);
    }

    // Through the widget: the first picture only, a key line before it
    // ignored, four fields adding no zone.
    void readsADescriptionIntoZones()
    {
        // The two pictures differ in size, so the size of widget.picture() tells which of them was
        // taken.
        const QString first = writePicture(QStringLiteral("first.png"), 100, 80);
        const QString second = writePicture(QStringLiteral("second.png"), 50, 50);
        // The picture paths pass through parseLine like any other text: a blank or a double slash
        // in them would change the name that is read. Keep that in mind when naming files for
        // these tests.
        const QString keys = write(QStringLiteral("a.keys"),
            "// test keypad\n"
            "1, 1, 5, 5, 'A'   // before any picture: ignored\n"
            "IMAGE = "
                + first.toUtf8()
                + "\n"
                  "image="
                + second.toUtf8()
                + "\n"
                  "10, 10, 20, 20, 'Q' // a key\n"
                  "1, 2, 3, 4\n"
                  "\n"
                  "40,10,20,20,Key_Select\n"
                  "70,10,20,20,Key_Select\n");
        KeyPadWidget widget(keys.toUtf8().constData(), false);
        QCOMPARE(widget.picture().size(), QSize(100, 80));
        const QList<InvisibleButton *> zones = widget.zones();
        // Left are Q and the two select keys. The 'A' line comes before any picture and "1, 2, 3,
        // 4" lacks a key, so neither adds a zone.
        QCOMPARE(zones.size(), 3);
        QCOMPARE(zones.at(0)->key(), int(Qt::Key_Q));
        // Zones keep the order of the description, and a key listed twice maps to its first zone,
        // here index 1 after Q.
        QCOMPARE(widget.mapKeyToInvisibleButton(KeyContainer::Key_Select), zones.at(1));
        QVERIFY(!widget.mapKeyToInvisibleButton('A'));
    }

    // A zone is bounded by its picture: the part on the picture stays, a
    // zone with nothing on it (or no size) is dropped, and the zones after
    // it are read on.
    void zonesAreBoundedByThePicture()
    {
        const QString picture = writePicture(QStringLiteral("bounded.png"), 100, 80);
        // With a picture of 100 x 80, B would reach 110 across and 90 down and is cut to 10 x 10.
        // C runs from -5 to 5 and from -6 to 4, which leaves 5 x 4 at the origin. D starts at
        // column 100, one past the last column 99. G ends at -65535 + 65535 = 0 and so covers no
        // column of the picture.
        const QString keys = write(QStringLiteral("bounded.keys"),
            "image=" + picture.toUtf8()
                + "\n"
                  "0,0,100,80,'A'            // the whole picture\n"
                  "90,70,20,20,'B'           // over the corner\n"
                  "-5,-6,10,10,'C'           // over the origin\n"
                  "100,10,5,5,'D'            // just right of it\n"
                  "10,10,-5,5,'E'            // negative width\n"
                  "10,10,5,0,'F'             // no height\n"
                  "-65535,0,65535,80,'G'     // ends where the picture begins\n"
                  "65535,65535,65535,65535,'H'\n"
                  "10,20,30,40,'I'\n");
        QByteArray log;
        std::unique_ptr<KeyPadWidget> read;
        {
            // The description is read in the constructor, so the capture has to be in place before
            // the widget is made. The pointer lets the widget outlive the block that holds the
            // capture.
            StdoutCapture capture;
            read = std::make_unique<KeyPadWidget>(keys.toUtf8().constData(), false);
            log = capture.text();
        }
        KeyPadWidget &widget = *read;
        layOut(widget);
        QCOMPARE(widget.pictureLabel()->pixmap().size(), QSize(100, 80));
        // Each zone changed or left out is named in the log.
        QVERIFY2(log.contains("key 66: its zone QRect(90,70 20x20) cut to the picture in "), log.constData());
        QVERIFY2(log.contains("key 68 ignored: its zone QRect(100,10 5x5) lies off the picture in "), log.constData());
        // D, E, F, G and H. B and C are cut, not ignored, and don't count here.
        QCOMPARE(log.count("ignored: its zone"), 5);
        QList<int> keysFound;
        QList<QRect> places;
        for (InvisibleButton *zone : widget.zones()) {
            keysFound << zone->key();
            places << zone->geometry();
        }
        QCOMPARE(keysFound, (QList<int>{'A', 'B', 'C', 'I'}));
        QCOMPARE(places,
            (QList<QRect>{QRect(0, 0, 100, 80), QRect(90, 70, 10, 10), QRect(0, 0, 5, 4), QRect(10, 20, 30, 40)}));
        // A dropped zone leaves its key unknown to the widget, so there is nothing to shade and
        // shadeKey returns false.
        QVERIFY(!widget.shadeKey('D', false));
    }

    void missingFilesAndPictures()
    {
        // Without a description there is no picture, and without a picture no layout is made, so
        // keyPadLayout() is null.
        KeyPadWidget none("no/such.keys", false);
        QVERIFY(!none.AddKeys("no/such.keys"));
        QVERIFY(!none.keyPadLayout());

        const QString second = writePicture(QStringLiteral("later.png"), 30, 30);
        const QString keys =
            write(QStringLiteral("missing.keys"), "image=no/such.png\nimage=" + second.toUtf8() + "\n1,1,5,5,'A'\n");
        StdoutCapture out;
        KeyPadWidget widget(keys.toUtf8().constData(), true);
        QVERIFY(out.text().contains("../VirtualKeyPads/KeyPadWidget line: 50: m_pixmap->isNull() returned true\n"));
        // The failed picture counts as set: no later one, no layout, no zone.
        QVERIFY(widget.picture().isNull());
        QVERIFY(!widget.keyPadLayout());
        QVERIFY(widget.zones().isEmpty());
        // The file is a good picture, yet it is refused: a widget takes one picture only, and the
        // failed attempt has used that up.
        QVERIFY(!widget.SetPixmap(second.toUtf8().constData()));
    }

    void pictureThenDescription()
    {
        const QString picture = writePicture(QStringLiteral("own.png"), 60, 40);
        const QString other = writePicture(QStringLiteral("other.png"), 20, 20);
        const QString keys = write(QStringLiteral("own.keys"), "image=" + other.toUtf8() + "\n1,1,5,5,'B'\n");
        // The picture given here comes first, so the image line of the description is passed over,
        // but its key lines still add zones. The temporary byte arrays live until the constructor
        // returns.
        KeyPadWidget widget(picture.toUtf8().constData(), keys.toUtf8().constData());
        QCOMPARE(widget.picture().size(), QSize(60, 40));
        QCOMPARE(widget.zones().size(), 1);
        // A bare picture has no zones.
        KeyPadWidget bare(picture.toUtf8().constData(), false);
        QVERIFY(bare.keyPadLayout());
        QVERIFY(bare.zones().isEmpty());
    }

    // A 400 x 300 picture in 200 x 300 shows at 200 x 150 from the widget's
    // corner, whatever the rectangle's origin, and the zone scales with it.
    void scalesPictureAndZonesTogether_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QRect>("zone");
        // The scale is the smaller of the two ratios: min(200 / 400, 300 / 300) = 0.5. That turns
        // 400 x 300 into 200 x 150 and the zone (100, 50, 30, 24) into (50, 25, 15, 12). In the
        // row "flat" the height decides instead: min(800 / 400, 150 / 300) is 0.5 again.
        QTest::newRow("narrow") << QRect(0, 0, 200, 300) << QSize(200, 150) << QRect(50, 25, 15, 12);
        QTest::newRow("origin not added") << QRect(11, 13, 200, 300) << QSize(200, 150) << QRect(50, 25, 15, 12);
        QTest::newRow("own size") << QRect(0, 0, 400, 300) << QSize(400, 300) << QRect(100, 50, 30, 24);
        QTest::newRow("flat") << QRect(0, 0, 800, 150) << QSize(200, 150) << QRect(50, 25, 15, 12);
        // Fractions are cut off, not rounded. The scale is 333 / 400 = 0.8325: the height 249.75
        // becomes 249, and the zone's 83.25, 41.625, 24.975 and 19.98 become 83, 41, 24 and 19.
        QTest::newRow("odd") << QRect(0, 0, 333, 999) << QSize(333, 249) << QRect(83, 41, 24, 19);
    }
    void scalesPictureAndZonesTogether()
    {
        QFETCH(QRect, area);
        QFETCH(QSize, shown);
        QFETCH(QRect, zone);
        QWidget host;
        // The layout is given the address of this pixmap, so the pixmap is declared before it and
        // outlives it.
        QPixmap picture = patterned(400, 300);
        KeyPadLayout layout(&picture, &host);
        auto *button = new InvisibleButton(&host, layout.pixmapLabel(), 'A');
        layout.addWidget(button, QRect(100, 50, 30, 24));
        // The picture label counts as an item beside the zone, so the valid indexes are 0 and 1.
        QCOMPARE(layout.count(), 2);
        QCOMPARE(layout.sizeHint(), QSize(400, 300));
        // A fifth of the picture each way: 400 / 5 = 80 and 300 / 5 = 60.
        QCOMPARE(layout.minimumSize(), QSize(80, 60));
        layout.setGeometry(area);
        QCOMPARE(layout.pixmapLabel()->pixmap().size(), shown);
        QCOMPARE(layout.pixmapLabel()->geometry(), QRect(QPoint(0, 0), shown));
        QCOMPARE(button->geometry(), zone);
        // An index outside the range has to give null, not fail: Qt walks a layout by calling
        // itemAt with rising indexes until it gets null.
        QVERIFY(!layout.itemAt(2));
        QVERIFY(!layout.takeAt(-1));
    }

    // Outlines survive a layout pass at the same size and go with a new size.
    void pictureReplacedOnlyWhenTheSizeChanges()
    {
        QWidget host;
        QPixmap picture = patterned(400, 300);
        KeyPadLayout layout(&picture, &host);
        auto *button = new InvisibleButton(&host, layout.pixmapLabel(), 'A');
        layout.addWidget(button, QRect(100, 50, 30, 24));
        layout.setGeometry(QRect(0, 0, 200, 300));
        button->shade(false);
        // At half size the zone is (50, 25, 15, 12), so column 51 is its outer ring and row 30 its
        // middle.
        QCOMPARE(pixel(layout.pixmapLabel(), 51, 30), kDarkBlue);
        // The width still limits the scale to 0.5, so the picture stays 200 x 150 and the label
        // keeps its pixmap with the outline drawn into it. Making a new pixmap on every layout
        // pass would wipe the outlines.
        layout.setGeometry(QRect(5, 5, 200, 400));
        QCOMPARE(pixel(layout.pixmapLabel(), 51, 30), kDarkBlue);
        // The scale changes to 1, so the label gets a fresh pixmap from the picture. The same spot
        // of the ring is now at (101, 60) and shows no outline.
        layout.setGeometry(QRect(0, 0, 400, 300));
        QVERIFY(pixel(layout.pixmapLabel(), 101, 60) != kDarkBlue);
    }

    // The action numbers select the call in the switch of outlinesAndTheirColours; keep the two in
    // step. Releasing and shading as pressed draw the same colours and differ only in whether the
    // zone counts as shaded.
    void outlinesAndTheirColours_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QColor>("outer");
        QTest::addColumn<QColor>("inner");
        QTest::newRow("press") << 0 << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("release") << 1 << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("shade pressed") << 2 << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("shade released") << 3 << kDarkBlue << kBlue;
    }
    void outlinesAndTheirColours()
    {
        QFETCH(int, action);
        QFETCH(QColor, outer);
        QFETCH(QColor, inner);
        const QString picture = writePicture(QStringLiteral("outline.png"), 120, 60);
        KeyPadWidget widget(picture.toUtf8().constData(), false);
        QRect rect(20, 10, 40, 30);
        widget.addKey(rect, 'Z');
        layOut(widget);
        InvisibleButton *zone = widget.zones().value(0);
        QVERIFY(zone);
        const QRect at = zone->geometry();
        QCOMPARE(at, rect);
        // The spy starts after the widget is laid out, so it counts only what the action itself
        // sends.
        QSignalSpy clicks(&widget, &KeyPadWidget::buttonClick);
        switch (action) {
        case 0: zone->drawPress(); break;
        case 1: zone->drawRelease(); break;
        case 2: zone->shade(true); break;
        case 3: zone->shade(false); break;
        }
        const QLabel *label = widget.pictureLabel();
        // The outer ring one pixel in (a one-pixel pen covers the right and
        // bottom edges of the zone), the inner one inside it; the middle
        // untouched.
        for (const QPoint &p : {QPoint(at.x() + 1, at.center().y()), QPoint(at.center().x(), at.y() + 1),
                 QPoint(at.right(), at.center().y()), QPoint(at.center().x(), at.bottom())})
            QCOMPARE(pixel(label, p.x(), p.y()), outer);
        // For the zone (20, 10, 40, 30), right() is 59 and bottom() is 39, since QRect counts the
        // last pixel inside. The outer ring is thus on columns 21 and 59 and rows 11 and 39, the
        // inner one on columns 22 and 58 and rows 12 and 38.
        for (const QPoint &p : {QPoint(at.x() + 2, at.center().y()), QPoint(at.center().x(), at.y() + 2),
                 QPoint(at.right() - 1, at.center().y()), QPoint(at.center().x(), at.bottom() - 1)})
            QCOMPARE(pixel(label, p.x(), p.y()), inner);
        QCOMPARE(pixel(label, at.center().x(), at.center().y()), patterned(120, 60).toImage().pixelColor(at.center()));
        // Only drawPress reports a click. Shading doesn't, so outlining a key in code never looks
        // like the user pressing it.
        QCOMPARE(clicks.size(), action == 0 ? 1 : 0);
        // drawPress and drawRelease leave the shaded state alone; only the two shade calls set it.
        QCOMPARE(zone->isShaded(), action >= 2);
    }

    // shade, shade(false) and unshade give back the picture as it was before
    // the first shade, pixel for pixel.
    void unshadeRestoresThePictureExactly()
    {
        const QString picture = writePicture(QStringLiteral("restore.png"), 120, 60);
        KeyPadWidget widget(picture.toUtf8().constData(), true);
        QRect rect(20, 10, 40, 30);
        widget.addKey(rect, Qt::Key_Q);
        layOut(widget);
        InvisibleButton *zone = widget.zones().value(0);
        QVERIFY(zone);
        // Taken after layOut, when the label holds its pixmap at the final size; an earlier copy
        // could not be compared with the later ones.
        const QImage before = widget.pictureLabel()->pixmap().toImage();
        QSignalSpy texts(&widget, &KeyPadWidget::diagnosticText);
        zone->shade(true);
        QCOMPARE(widget.diagnosticLabel()->text(), QStringLiteral("Q (0x51)"));
        // The second shade must not replace the picture kept by the first. If it did, the copy
        // would already hold the black and white rings and unshade would bring those back.
        zone->shade(false);
        QVERIFY(widget.pictureLabel()->pixmap().toImage() != before);
        zone->unshade();
        QCOMPARE(widget.pictureLabel()->pixmap().toImage(), before);
        QVERIFY(!zone->isShaded());
        // One text for each of the two shade calls and an empty one from unshade, which clears the
        // label.
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts.constLast().at(0).toString(), QString());
        QCOMPARE(widget.diagnosticLabel()->text(), QString());
    }

    void diagnosticTexts_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("letter") << int(Qt::Key_Q) << "Q (0x51)";
        QTest::newRow("device key") << int(KeyContainer::Key_Freeze) << "Freeze (0x1000040)";
        QTest::newRow("digit") << int('1') << "1 (0x31)";
        // A code without a name still gives its hex value. The text then starts with the blank
        // that otherwise separates name and value.
        QTest::newRow("no name") << 0x7fff0001 << " (0x7fff0001)";
    }
    void diagnosticTexts()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QCOMPARE(InvisibleButton::diagnosticTextFor(key), text);
    }

    // With the select key twice, only the first zone is outlined; a key
    // without a zone draws nothing.
    void shadeKeyOutlinesOnlyTheFirstZone()
    {
        const QString picture = writePicture(QStringLiteral("double.png"), 200, 60);
        const QString keys = write(QStringLiteral("double.keys"),
            "image=" + picture.toUtf8() + "\n10,10,40,30,Key_Select\n110,10,40,30,Key_Select\n");
        KeyPadWidget widget(keys.toUtf8().constData(), false);
        layOut(widget);
        const QImage before = widget.pictureLabel()->pixmap().toImage();
        // The return value tells whether the key has a zone; without one the picture must stay
        // untouched.
        QVERIFY(!widget.shadeKey(Qt::Key_Q, true));
        QCOMPARE(widget.pictureLabel()->pixmap().toImage(), before);
        QVERIFY(widget.shadeKey(KeyContainer::Key_Select, false));
        const QImage after = widget.pictureLabel()->pixmap().toImage();
        // The first zone starts at (10, 10), so column 11 is its outer ring. The right half, from
        // column 100 on, holds the whole second zone and nothing of the first, which ends at
        // column 49.
        QCOMPARE(after.pixelColor(11, 25), kDarkBlue);
        QCOMPARE(after.copy(100, 0, 100, 60), before.copy(100, 0, 100, 60));
    }

    void hoverShadesAndUnshades()
    {
        const QString picture = writePicture(QStringLiteral("hover.png"), 120, 60);
        KeyPadWidget widget(picture.toUtf8().constData(), false);
        QRect rect(20, 10, 40, 30);
        widget.addKey(rect, 'Z');
        layOut(widget);
        InvisibleButton *zone = widget.zones().value(0);
        const QImage before = widget.pictureLabel()->pixmap().toImage();
        // The events are sent straight to the zone, so the test doesn't depend on where the real
        // pointer is. Entering shades the zone as pressed, hence black outside; leaving must give
        // back the very same pixels.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(zone, &enter);
        QVERIFY(zone->isShaded());
        QCOMPARE(pixel(widget.pictureLabel(), 21, 20), QColor(Qt::black));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(zone, &leave);
        QCOMPARE(widget.pictureLabel()->pixmap().toImage(), before);
    }

    // A click on a zone outlines it and reports its key.
    void clickReportsTheKey()
    {
        const QString picture = writePicture(QStringLiteral("click.png"), 120, 60);
        KeyPadWidget widget(picture.toUtf8().constData(), false);
        QRect rect(20, 10, 40, 30);
        widget.addKey(rect, 'Z');
        layOut(widget);
        QSignalSpy clicks(&widget, &KeyPadWidget::buttonClick);
        // The position is relative to the zone, so (20, 15) is the middle of its 40 x 30. The
        // press sends the one signal, and the release only redraws the rings.
        QTest::mouseClick(widget.zones().value(0), Qt::LeftButton, {}, QPoint(20, 15));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.at(0).at(0).toInt(), int('Z'));
        // Released last: black outside.
        QCOMPARE(pixel(widget.pictureLabel(), 21, 25), QColor(Qt::black));
    }

    // The compiled-in descriptions against their pictures: sizes, zone
    // counts, the doubled keys, every zone inside and every key known.
    void descriptionsMatchTheirPictures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("zones");
        QTest::addColumn<QList<int>>("doubled");
        const int select = KeyContainer::Key_Select;
        // Sizes, counts and doubled keys are written out by hand. Whoever edits a description or
        // its picture has to change the row with it.
        QTest::newRow("main") << "KeyPadWidget/VeltrinMain.keys" << QSize(567, 399) << 74 << QList<int>{select};
        QTest::newRow("side") << "KeyPadWidget/VeltrinSide.keys" << QSize(191, 594) << 10 << QList<int>{};
        QTest::newRow("oem") << "KeyPadWidget/VeltrinOEM.keys" << QSize(560, 413) << 81
                             << QList<int>{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, select};
        QTest::newRow("bluetooth") << "KeyPadWidget/VeltrinBluetooth.keys" << QSize(191, 149) << 4 << QList<int>{};
    }
    void descriptionsMatchTheirPictures()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(int, zones);
        QFETCH(QList<int>, doubled);
        // The prefix reads the compiled-in file itself. The widget below gets the bare relative
        // name, for which a file in the working folder would come first.
        QFile description(QStringLiteral(":/") + file);
        QVERIFY(description.open(QIODevice::ReadOnly | QIODevice::Text));
        const QList<QByteArray> lines = description.readAll().split('\n');
        QVERIFY(lines.value(0).startsWith("//"));
        // The picture has to be named ahead of the keys, because key lines before it are ignored.
        QVERIFY(lines.value(1).toLower().contains("image"));
        // Keys only by name or as a quoted character.
        for (const QByteArray &line : lines) {
            // keyField keeps the fifth field as written. The reader would also accept plain
            // numbers, but these descriptions must not use them, so the text is checked and not
            // only the resulting key.
            const KeyPadFile::Line read = KeyPadFile::parseLine(QString::fromUtf8(line), lookup);
            if (read.kind == KeyPadFile::Line::Key)
                QVERIFY2(read.keyField.startsWith(QLatin1String("Key_")) || read.keyField.startsWith(QLatin1Char('\'')),
                    line.constData());
        }

        KeyPadWidget widget(file.toUtf8().constData(), false);
        QCOMPARE(widget.picture().size(), size);
        const QList<InvisibleButton *> all = widget.zones();
        // A zone that lies wholly off the picture is dropped on reading, so a wrong coordinate can
        // show up here as a count that is too low.
        QCOMPARE(all.size(), zones);
        layOut(widget);
        QCOMPARE(widget.pictureLabel()->pixmap().size(), size);
        QMap<int, int> counts;
        for (InvisibleButton *zone : all) {
            // -1 is what the reader gives for a name it doesn't know.
            QVERIFY2(zone->key() != -1, qPrintable(file));
            QVERIFY2(QRect(QPoint(0, 0), size).contains(zone->geometry()),
                qPrintable(QStringLiteral("%1 0x%2").arg(file).arg(zone->key(), 0, 16)));
            ++counts[zone->key()];
        }
        QList<int> twice;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            QVERIFY(it.value() <= 2);
            if (it.value() == 2)
                twice << it.key();
        }
        // The map hands out its keys in rising order, so the expected list is sorted to match,
        // whatever order the row was written in.
        std::sort(doubled.begin(), doubled.end());
        QCOMPARE(twice, doubled);

        // The keypad as drawn, every zone outlined blue once.
        for (InvisibleButton *zone : all)
            zone->shade(false);
        // The image starts out white, so any part the widget leaves unpainted has a defined
        // colour.
        QImage shot(widget.size(), QImage::Format_RGB32);
        shot.fill(Qt::white);
        widget.render(&shot);
        QDir().mkpath(QStringLiteral(SCREENS_DIR));
        QVERIFY(widget.picture().save(QStringLiteral(SCREENS_DIR "/") + QFileInfo(file).baseName() + ".png"));
        QVERIFY(shot.save(QStringLiteral(SCREENS_DIR "/") + QFileInfo(file).baseName() + "-zones.png"));
    }

    // A file of the same relative name in the working folder wins over the
    // compiled-in one.
    void workingFolderFileWins()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("KeyPadWidget")));
        // Only the picture is put into the folder, not the description. Each file is looked up
        // separately: the zones still come from the compiled-in description, the picture from
        // here. Its 200 x 160 differs from the compiled-in 191 x 149 and so shows which one was
        // used.
        QVERIFY(patterned(200, 160).save(folder.filePath(QStringLiteral("KeyPadWidget/VeltrinBluetooth.png"))));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        KeyPadWidget widget("KeyPadWidget/VeltrinBluetooth.keys", false);
        // Goes back before the results are checked, so that a failing check can't leave later
        // tests in a folder about to be deleted. This works because the widget reads its files in
        // the constructor.
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(widget.picture().size(), QSize(200, 160));
        QCOMPARE(widget.zones().size(), 4);
    }
};

// Supplies main with a QApplication, which has to exist before any pixmap or widget is made.
QTEST_MAIN(TestKeyPadWidget)
#include "tst_keypadwidget.moc"
