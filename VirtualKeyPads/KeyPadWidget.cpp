/*
 * Builds a keypad from a picture and a description file and passes on what its zones report. The
 * picture has to come first: loading it creates the layout, and a key line read before that is
 * dropped with a warning. Each key line then becomes an InvisibleButton placed in that layout,
 * which is also where lookups by key code find it.
 */
#include "KeyPadWidget.h"

#include "CpfLog.h"
#include "InvisibleButton.h"
#include "KeyContainer.h"
#include "KeyPadFile.h"
#include "KeyPadLayout.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

namespace {
constexpr int kMissingPictureLine = 50;
} // namespace

KeyPadWidget::KeyPadWidget(const char *name, bool diagnostic) : m_diagnostic(diagnostic)
{
    // ".key" anywhere in the name, in any case, marks a description, so "pad.keys" is read for
    // zones; another name is loaded as a picture, without zones until AddKeys() is called.
    if (QString::fromUtf8(name).contains(QLatin1String(".key"), Qt::CaseInsensitive))
        AddKeys(name);
    else
        SetPixmap(name);
}

KeyPadWidget::KeyPadWidget(const char *picture, const char *description)
{
    // Loading the picture first gives the zones their layout and makes AddKeys() pass over image
    // lines in the description.
    SetPixmap(picture);
    AddKeys(description);
}

bool KeyPadWidget::AddKeys(const char *name)
{
    const QString fileName = QString::fromUtf8(name);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // A file on disk wins over a compiled-in resource of the same name.
        file.setFileName(QStringLiteral(":/") + fileName);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
    }
    const KeyPadFile::KeyLookup lookup = [](const QString &keyName) { return KeyContainer::Value(keyName); };
    while (!file.atEnd()) {
        const KeyPadFile::Line line = KeyPadFile::parseLine(QString::fromUtf8(file.readLine()), lookup);
        switch (line.kind) {
        case KeyPadFile::Line::Image:
            if (!m_pictureSet)
                SetPixmap(line.image.toUtf8().constData());
            break;
        case KeyPadFile::Line::Key: {
            QRect rect = line.rect;
            // A zone is bounded by the picture: the part over it still marks
            // and outlines its key, a zone with nothing on the picture could
            // be neither seen nor clicked, and is left out.
            if (m_layout) {
                // On a picture 200 pixels wide, a zone at x 190 and 20 wide is cut to a width of
                // 10. Without a layout this step is skipped, and addKey() turns the zone down.
                rect = KeyPadFile::zoneOnPicture(line.rect, m_pixmap.size());
                if (rect.isEmpty()) {
                    CPF_LOG(WARN, "KeyPadWidget") << "key " << line.key << " ignored: its zone " << line.rect
                                                  << " lies off the picture in " << file.fileName();
                    break;
                }
                if (rect != line.rect)
                    CPF_LOG(WARN, "KeyPadWidget") << "key " << line.key << ": its zone " << line.rect
                                                  << " cut to the picture in " << file.fileName();
            }
            addKey(rect, line.key);
            break;
        }
        case KeyPadFile::Line::Ignored: break;
        }
    }
    return true;
}

bool KeyPadWidget::SetPixmap(const char *name)
{
    if (m_pictureSet)
        return false;
    // Set before loading, so a picture that fails to load also uses up the one attempt, and later
    // image lines are ignored.
    m_pictureSet = true;
    const QString fileName = QString::fromUtf8(name);
    m_pixmap = QPixmap(fileName);
    if (m_pixmap.isNull())
        m_pixmap = QPixmap(QStringLiteral(":/") + fileName);
    if (m_pixmap.isNull()) {
        std::printf("../VirtualKeyPads/KeyPadWidget line: %d: m_pixmap->isNull() returned true\n", kMissingPictureLine);
        std::fflush(stdout);
        return false;
    }
    // The layout keeps this pointer and scales from the pixmap at each change of size, so m_pixmap
    // must keep the unscaled picture as long as the layout lives.
    m_layout = new KeyPadLayout(&m_pixmap, this);
    m_pictureLabel = m_layout->pixmapLabel();
    auto *box = new QVBoxLayout;
    box->addLayout(m_layout);
    if (m_diagnostic) {
        m_diagnosticLabel = new QLabel(this);
        box->addWidget(m_diagnosticLabel);
        // Zones reach this label through diagnosticTextRx(), so an unshaded zone's empty text
        // clears it.
        connect(this, &KeyPadWidget::diagnosticText, m_diagnosticLabel, &QLabel::setText);
    }
    setLayout(box);
    return true;
}

void KeyPadWidget::addKey(QRect &rect, int key)
{
    // Without a picture there is no layout to place the zone in.
    if (!m_layout) {
        CPF_LOG(WARN, "KeyPadWidget") << "key " << key << " ignored: no keypad picture loaded";
        return;
    }
    // Created after the picture label under the same parent, the zone lies above it and gets the
    // mouse events. The layout turns rect, in unscaled picture pixels, into fractions.
    auto *zone = new InvisibleButton(this, m_pictureLabel, key);
    m_layout->addWidget(zone, rect);
    connect(zone, &InvisibleButton::buttonClick, this, &KeyPadWidget::buttonClickRx);
    connect(zone, &InvisibleButton::diagnosticText, this, &KeyPadWidget::diagnosticTextRx);
}

QList<InvisibleButton *> KeyPadWidget::zones() const
{
    QList<InvisibleButton *> found;
    if (!m_layout)
        return found;
    // Item 0 is the picture label, so the zones start at 1.
    for (int i = 1; i < m_layout->count(); ++i) {
        if (auto *zone = qobject_cast<InvisibleButton *>(m_layout->itemAt(i)->widget()))
            found << zone;
    }
    return found;
}

// When several zones share a key code, the one added first is found; the others can still be
// clicked but not shaded through shadeKey().
InvisibleButton *KeyPadWidget::mapKeyToInvisibleButton(int key)
{
    const QList<InvisibleButton *> all = zones();
    for (InvisibleButton *zone : all) {
        if (zone->key() == key)
            return zone;
    }
    return nullptr;
}

// False means that no zone has this key, which is also the case when no picture was loaded.
bool KeyPadWidget::shadeKey(int key, bool pressed)
{
    InvisibleButton *zone = mapKeyToInvisibleButton(key);
    if (!zone)
        return false;
    zone->shade(pressed);
    return true;
}

void KeyPadWidget::buttonClickRx(int key)
{
    Q_EMIT buttonClick(key);
}

void KeyPadWidget::diagnosticTextRx(const QString &text)
{
    Q_EMIT diagnosticText(text);
}
