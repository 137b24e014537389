// Draws the status icons of the side bar into PNG files. The pictures are
// committed beside this file and compiled in as resources (statusicons.qrc);
// run this again after changing a drawing:
//   cmake --build build --target veltrin-drawicons
//   QT_QPA_PLATFORM=offscreen build/QtFrontEnd/veltrin-drawicons QtFrontEnd/icons
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

const QColor kUsbGreen(40, 190, 70);
const QColor kBluetoothGrey(110, 110, 110);
const QColor kBluetoothBlue(20, 110, 230);
const QColor kAlarmRed(220, 40, 30);

// The USB trident: a stem with an arrow head, a round and a square branch.
void usbSymbol(QPainter &p, const QColor &colour)
{
    // Each drawing function puts the painter back as it found it, so several can be called in turn
    // on one icon.
    p.save();
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    // Stem and arrow head at the top.
    p.drawLine(QPointF(24, 11), QPointF(24, 38));
    // The head's base at y 12 overlaps the stem's top at y 11, so no gap shows between them.
    p.drawPolygon(QPolygonF({QPointF(24, 4), QPointF(19, 12), QPointF(29, 12)}));
    // Plug end: a filled circle at the bottom.
    p.drawEllipse(QPointF(24, 40), 4, 4);
    // Left branch ending in a circle, right branch ending in a square.
    p.setBrush(Qt::NoBrush);
    // The line stops at y 20, inside the circle drawn below (centre 18, radius 3, so down to 21),
    // which hides its end.
    p.drawPolyline(QPolygonF({QPointF(24, 32), QPointF(14, 25), QPointF(14, 20)}));
    p.setBrush(colour);
    p.drawEllipse(QPointF(14, 18), 3, 3);
    p.drawPolyline(QPolygonF({QPointF(24, 28), QPointF(34, 21), QPointF(34, 17)}));
    // Centred on x 34 and reaching down to y 17.5, it covers the right branch's end at y 17.
    p.drawRect(QRectF(31.5, 12.5, 5, 5));
    p.restore();
}

void usbDrive(QPainter &p)
{
    // A memory stick lying diagonally: metal connector, then a green body.
    p.save();
    // The stick is laid out upright around the origin, then turned 45 degrees counter-clockwise
    // about the centre of the 48-pixel icon: the connector's outer end (0, -22) lands near (8.4,
    // 8.4), at the top left.
    p.translate(24, 24);
    p.rotate(-45);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(-6, -22, 12, 10));
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(-3.5, -19, 2.5, 3));
    p.drawRect(QRectF(1, -19, 2.5, 3));
    p.setPen(QPen(kUsbGreen.lighter(130), 2));
    p.setBrush(kUsbGreen);
    // The body starts at y -12, exactly where the connector ends.
    p.drawRoundedRect(QRectF(-9, -12, 18, 32), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kUsbGreen.darker(150));
    p.drawEllipse(QPointF(0, 12), 3, 3);
    p.restore();
}

// The Bluetooth rune: a vertical stroke with two arrow loops to the right.
void bluetoothRune(QPainter &p)
{
    p.save();
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // One unbroken stroke: both diagonals cross the upright at about (24, 24), halfway along its
    // run from y 37 to 11.
    p.drawPolyline(QPolygonF(
        {QPointF(16, 17), QPointF(31, 30), QPointF(24, 37), QPointF(24, 11), QPointF(31, 18), QPointF(16, 31)}));
    p.restore();
}

// A filled backdrop centred in a 48-pixel icon. It has to be drawn before the white rune, which it
// would otherwise cover.
void oval(QPainter &p, const QColor &colour)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(7, 2, 34, 44));
    p.restore();
}

// A red warning triangle in the lower right corner of a 32-pixel alarm icon.
void warningBadge(QPainter &p)
{
    p.save();
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kAlarmRed);
    p.drawPolygon(QPolygonF({QPointF(23, 17), QPointF(31, 31), QPointF(15, 31)}));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(23, 21.5), QPointF(23, 26));
    // With the round cap, a single point becomes a dot as wide as the pen, 2 pixels.
    p.drawPoint(QPointF(23, 29));
    p.restore();
}

void fanAlarm(QPainter &p)
{
    p.save();
    // Centre (13, 13) with radius 12 keeps the fan in the upper left, leaving the lower right
    // corner to the badge.
    p.translate(13, 13);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 230));
    // The blade's outline starts and ends at the hub. Turning the painter by 120 degrees after
    // each one spaces the three evenly and brings it round to its starting angle.
    for (int i = 0; i < 3; ++i) {
        QPainterPath blade;
        blade.moveTo(0, 0);
        blade.cubicTo(3, -4, 8, -7, 4, -10);
        blade.cubicTo(0, -11, -3, -6, 0, 0);
        p.drawPath(blade);
        p.rotate(120);
    }
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(0, 0), 2, 2);
    p.restore();
    // Only after the restore: with the fan's shift still active, the badge's tip (23, 17) would
    // land at (36, 30), outside the 32-pixel image.
    warningBadge(p);
}

void temperatureAlarm(QPainter &p)
{
    // A thermometer left of the badge, its bulb clear of it.
    p.save();
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 2, 6, 18), 3, 3);
    p.setBrush(kAlarmRed);
    p.drawEllipse(QPointF(8, 23), 5, 5);
    p.setPen(Qt::NoPen);
    // Drawn after the bulb and without an outline, the red column runs down to y 22 and so covers
    // the bulb's white rim where the two join.
    p.drawRect(QRectF(6.5, 8, 3, 14));
    p.setPen(QPen(Qt::white, 1));
    // Four scale marks, at y 5, 9, 13 and 17, just right of the tube.
    for (int y = 5; y <= 17; y += 4)
        p.drawLine(QPointF(12, y), QPointF(15, y));
    p.restore();
    warningBadge(p);
}

void chipAlarm(QPainter &p)
{
    p.save();
    p.setPen(QPen(Qt::white, 1.5));
    // Four pins on each side, at 6, 10, 14 and 18. The same offset serves as x for the top and
    // bottom rows and as y for the left and right ones.
    for (int i = 0; i < 4; ++i) {
        const double x = 6 + 4 * i;
        p.drawLine(QPointF(x, 1), QPointF(x, 5));
        p.drawLine(QPointF(x, 21), QPointF(x, 25));
        p.drawLine(QPointF(1, x), QPointF(5, x));
        p.drawLine(QPointF(21, x), QPointF(25, x));
    }
    p.setBrush(QColor(60, 60, 60));
    p.drawRect(QRectF(5, 5, 16, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8.5, 8.5), 1.5, 1.5);
    p.restore();
    warningBadge(p);
}

// A padlock, its shackle closed or swung open.
void padlock(QPainter &p, bool closed)
{
    p.save();
    p.setPen(QPen(QColor(200, 200, 200), 3.0));
    p.setBrush(Qt::NoBrush);
    const QRectF shackle = closed ? QRectF(9, 3, 14, 16) : QRectF(17, 1, 14, 16);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
    // this is the upper half of the ellipse. The straight legs continue from its middle height: y
    // 11 when closed, 9 when open.
    p.drawArc(shackle, 0, 180 * 16);
    p.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), 15));
    // The open shackle has only its left leg, at x 17; its right end hangs free at x 31, beyond
    // the body's edge at 27.
    if (closed)
        p.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), 15));
    p.setPen(Qt::NoPen);
    p.setBrush(closed ? QColor(230, 170, 30) : QColor(120, 190, 90));
    // Painted over the shackle: the legs run to y 15 and the body begins at 14, so their ends
    // disappear behind it.
    p.drawRoundedRect(QRectF(5, 14, 22, 16), 3, 3);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(16, 21), 2.5, 2.5);
    p.drawRect(QRectF(15, 22, 2, 5));
    p.restore();
}

// One button of the GiSmart remote: a rounded key with its number.
void remoteButton(QPainter &p, int number)
{
    p.save();
    p.setPen(QPen(QColor(200, 200, 200), 2.0));
    p.setBrush(QColor(45, 45, 50));
    p.drawRoundedRect(QRectF(3, 3, 42, 42), 9, 9);
    p.setPen(Qt::white);
    QFont font = p.font();
    // Two digits, as on key 10, get a smaller font to fit the key.
    font.setPixelSize(number < 10 ? 24 : 20);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(3, 3, 42, 42), Qt::AlignCenter, QString::number(number));
    p.restore();
}

// Paints one square icon and saves it below folder; name may contain a subfolder. False, with a
// message on stderr, when the image cannot be written.
bool draw(const QString &folder, const QString &name, int size, const QColor &background,
    const std::function<void(QPainter &)> &paint)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled even when the background is
    // transparent.
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    // Painting has to be finished before the image is saved.
    painter.end();
    const QString path = folder + QLatin1Char('/') + name;
    // Creates subfolders such as GiSmart/ when needed. A failure here is not checked by itself; it
    // shows when the save fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

// Exit status 0 when every icon was written, 1 when at least one failed, 2 for wrong usage.
int main(int argc, char **argv)
{
    // Needed before text is drawn, since Qt's fonts depend on it. It also takes Qt's own options
    // out of argc before the count is checked.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QColor clear(Qt::transparent);
    bool ok = true;
    // The &= does not short-circuit: after a failed icon the remaining ones are still drawn, and
    // ok stays false.
    ok &= draw(folder, QStringLiteral("usb-48.png"), 48, clear, usbDrive);
    // The same white symbol serves both states; a black background marks disconnected, a
    // transparent one connected.
    ok &= draw(
        folder, QStringLiteral("usb-disconnected-48.png"), 48, Qt::black, [](QPainter &p) { usbSymbol(p, Qt::white); });
    ok &= draw(folder, QStringLiteral("usb-connected-48.png"), 48, clear, [](QPainter &p) { usbSymbol(p, Qt::white); });
    ok &= draw(folder, QStringLiteral("Bluetooth_Disabled_Icon_48.png"), 48, Qt::black, bluetoothRune);
    ok &= draw(folder, QStringLiteral("Bluetooth_Enabled_Icon_48.png"), 48, clear, [](QPainter &p) {
        oval(p, kBluetoothGrey);
        bluetoothRune(p);
    });
    ok &= draw(folder, QStringLiteral("Bluetooth_Paired_Icon_48.png"), 48, clear, [](QPainter &p) {
        oval(p, kBluetoothBlue);
        bluetoothRune(p);
    });
    ok &= draw(folder, QStringLiteral("fan-alarm-32.png"), 32, clear, fanAlarm);
    ok &= draw(folder, QStringLiteral("closedlock.png"), 32, clear, [](QPainter &p) { padlock(p, true); });
    ok &= draw(folder, QStringLiteral("openlock.png"), 32, clear, [](QPainter &p) { padlock(p, false); });
    ok &= draw(folder, QStringLiteral("temp-alarm-32.png"), 32, clear, temperatureAlarm);
    ok &= draw(folder, QStringLiteral("ltc-alarm-32.png"), 32, clear, chipAlarm);
    // Writes GiSmart_Key1.png to GiSmart_Key10.png, each showing its own number.
    for (int key = 1; key <= 10; ++key) {
        ok &= draw(folder, QStringLiteral("GiSmart/GiSmart_Key%1.png").arg(key), 48, clear,
            [key](QPainter &p) { remoteButton(p, key); });
    }
    return ok ? 0 : 1;
}
