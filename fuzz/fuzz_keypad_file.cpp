// Feeds arbitrary bytes as a keypad description (".keys") to the line reader
// the keypad widget uses: it must never crash, a zone comes only from a line
// that still has five comma-separated fields once its comment and blanks are
// cut, and a picture only from a line naming one.

#include "KeyPadFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const KeyPadFile::KeyLookup lookup = [](const QString &name) {
        return name == QLatin1String("Key_Select") ? 0x01000004 : -1;
    };
    for (const QByteArray &raw : content.split('\n')) {
        const QString text = QString::fromUtf8(raw);
        const KeyPadFile::Line line = KeyPadFile::parseLine(text, lookup);

        QString cleaned = text;
        if (const qsizetype comment = text.indexOf(QLatin1String("//")); comment >= 0)
            cleaned.truncate(comment);
        cleaned.remove(QLatin1Char(' ')).remove(QLatin1Char('\r'));
        const bool names = cleaned.contains(QLatin1String("image="), Qt::CaseInsensitive);
        const bool wellFormed = !names && cleaned.count(QLatin1Char(',')) >= 4;

        if ((line.kind == KeyPadFile::Line::Image) != names) {
            std::fprintf(stderr, "image line misread: %s\n", raw.constData());
            std::abort();
        }
        if ((line.kind == KeyPadFile::Line::Key) != wellFormed) {
            std::fprintf(stderr, "key line misread: %s\n", raw.constData());
            std::abort();
        }
        if (line.kind == KeyPadFile::Line::Key
            && (line.keyField.contains(QLatin1Char(',')) || line.keyField.contains(QLatin1Char(' '))))
            std::abort();
        if (line.kind == KeyPadFile::Line::Image && line.image.contains(QLatin1Char('=')))
            std::abort();
    }
    return 0;
}
