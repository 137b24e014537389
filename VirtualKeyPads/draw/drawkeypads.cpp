// Draws the keypad pictures from their descriptions: a keypad body of the
// description's picture size and a labelled key cap at every zone. The
// pictures are committed beside the descriptions and compiled in; run this
// again after changing a description:
//   cmake --build build --target veltrin-drawkeypads
//   QT_QPA_PLATFORM=offscreen build/VirtualKeyPads/veltrin-drawkeypads VirtualKeyPads/KeyPadWidget
#include "KeyPadFile.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

struct Keypad {
    const char *name;
    QSize size;
    QColor body;
};

// The picture sizes are the keypads' own; the descriptions' zones are laid
// out for them.
const Keypad kKeypads[] = {
    {"VeltrinMain", QSize(567, 399), QColor(52, 56, 62)},
    {"VeltrinSide", QSize(191, 594), QColor(52, 56, 62)},
    {"VeltrinOEM", QSize(560, 413), QColor(40, 46, 58)},
    {"VeltrinBluetooth", QSize(191, 149), QColor(30, 30, 34)},
};

// What a cap shows: the quoted character, or the key's name without "Key_"
// and with its signs spelled as signs.
QString capLabel(const QString &field)
{
    if (field.startsWith(QLatin1Char('\'')))
        return field.mid(1, 1);
    QString name = field;
    name.remove(QStringLiteral("Key_"));
    if (name == QLatin1String("B_BplusM"))
        return QStringLiteral("B/B+M");
    if (name == QLatin1String("Backspace"))
        return QStringLiteral("Bksp");
    if (name == QLatin1String("CapsLock"))
        return QStringLiteral("Caps");
    if (name.startsWith(QLatin1String("Bluetooth")))
        return name.mid(9);
    name.replace(QStringLiteral("Plus"), QStringLiteral(" +"));
    name.replace(QStringLiteral("Minus"), QStringLiteral(" -"));
    return name;
}

QColor capColour(const QString &field)
{
    if (field == QLatin1String("Key_Freeze"))
        return QColor(70, 120, 190);
    if (field == QLatin1String("Key_Power"))
        return QColor(170, 50, 40);
    if (field.startsWith(QLatin1String("Key_F")) && field.size() <= 7 && field.at(5).isDigit())
        return QColor(95, 100, 108);
    return QColor(200, 202, 206);
}

void drawCap(QPainter &p, const QRect &zone, const QString &field)
{
    const QColor colour = capColour(field);
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(zone).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    // The cap's top face, a little lighter.
    p.setPen(Qt::NoPen);
    p.setBrush(colour.lighter(110));
    p.drawRoundedRect(QRectF(zone).adjusted(3, 2, -3, -5), 4, 4);

    const QString label = capLabel(field);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(qMin(14, zone.height() / 2));
    font.setBold(true);
    // Shrink the label until it fits the cap.
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(label) > zone.width() - 6)
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    p.setPen(colour.lightness() > 128 ? QColor(20, 20, 20) : QColor(240, 240, 240));
    p.drawText(zone.adjusted(2, 0, -2, -3), Qt::AlignCenter, label);
}

bool drawKeypad(const Keypad &keypad, const QDir &folder)
{
    QFile description(folder.filePath(QString::fromLatin1(keypad.name) + QStringLiteral(".keys")));
    if (!description.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(description.fileName()));
        return false;
    }
    QImage image(keypad.size, QImage::Format_RGB32);
    image.fill(QColor(18, 18, 20));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(keypad.body.lighter(140), 2));
    p.setBrush(keypad.body);
    p.drawRoundedRect(QRectF(1, 1, keypad.size.width() - 2, keypad.size.height() - 2), 14, 14);
    // The names are drawn, not looked up: any code will do.
    const KeyPadFile::KeyLookup lookup = [](const QString &) { return 0; };
    while (!description.atEnd()) {
        const KeyPadFile::Line line = KeyPadFile::parseLine(QString::fromUtf8(description.readLine()), lookup);
        if (line.kind == KeyPadFile::Line::Key)
            drawCap(p, line.rect, line.keyField);
    }
    p.end();
    const QString out = folder.filePath(QString::fromLatin1(keypad.name) + QStringLiteral(".png"));
    if (!image.save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return false;
    }
    std::printf("%s\n", qPrintable(out));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    bool ok = true;
    for (const Keypad &keypad : kKeypads)
        ok = drawKeypad(keypad, folder) && ok;
    return ok ? 0 : 1;
}
