#include "AnnotateMenu.h"

#include "AnnotateSoftKey.h"
#include "KeyContainer.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "TextDrawing.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"

namespace {
using S = Cfg_Settings;

constexpr int kStoredTexts = 30;

// The keys that type into the annotation: the key code is the character, as
// the soft-key bar hands letters over.
bool typesCharacter(int key)
{
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9') || key == '.'
        || key == ' ';
}
} // namespace

QList<int> AnnotateMenu::enabledRows()
{
    const int mask = Settings::value(S::ANNOTATION_ROWS_ENABLED).toInt();
    // Bits beyond the rows this model has name no texts.
    const int rows = qMin(S::AnnotationRowCount(), 31);
    QList<int> enabled;
    for (int row = 0; row < rows; ++row) {
        if (mask & (1 << row))
            enabled << row;
    }
    return enabled;
}

AnnotateMenu::AnnotateMenu()
    : MultiPageSoftKeyBar(qMax(1, int(enabledRows().size())), false), m_pane(VideoPane::Instance())
{
    const QList<int> rows = enabledRows();
    beginText();
    if (m_text)
        m_text->setAnchor(false);
    // Without a row to offer there is nothing to pick from: the menu refuses
    // with the error beep and goes again (the caliper menu under it stays).
    if (rows.isEmpty()) {
        VeltrinApplication::setAudio(AUDIO_ERROR);
        deleteLater();
        return;
    }
    for (int page = 0; page < rows.size(); ++page)
        addPage(page, rows.at(page));
}

AnnotateMenu::~AnnotateMenu()
{
    // The text in progress goes, whatever it holds; committed texts stay. A
    // drawing that is not the menu's own is never touched.
    VideoPaneDrawing *drawings = host();
    if (!drawings || !m_text)
        return;
    if (drawings->selectedDrawing() == m_text.data())
        drawings->stopDrawing();
    else
        drawings->removeDrawing(m_text.data());
}

void AnnotateMenu::addPage(int page, int row)
{
    insertSoftKey(page, 0, 0, new SignalSoftKey(QStringLiteral("Arrow"), this, SLOT(toggleArrow())));
    // The texts fill the soft-key rows of a column before the next column,
    // from the column after "Arrow".
    const int perRow = S::AnnotationsPerRow();
    const int keyRows = Veltrin::SoftKeyRows();
    int keyRow = 0;
    int column = 1;
    for (int position = 0; position < perRow; ++position) {
        const int index = row * perRow + position;
        if (index >= kStoredTexts)
            break;
        insertSoftKey(page, keyRow, column, new AnnotateSoftKey(*this, index));
        keyRow = (keyRow + 1) % keyRows;
        if (keyRow == 0)
            ++column;
    }
}

VideoPaneDrawing *AnnotateMenu::host() const
{
    return m_pane ? &m_pane->drawing : nullptr;
}

void AnnotateMenu::beginText()
{
    if (VideoPaneDrawing *drawings = host())
        m_text = drawings->beginDrawing<TextDrawing>(false);
}

void AnnotateMenu::repaintPane() const
{
    if (m_pane)
        m_pane->update();
}

TextDrawing *AnnotateMenu::getTextDrawing() const
{
    VideoPaneDrawing *drawings = host();
    return drawings ? dynamic_cast<TextDrawing *>(drawings->selectedDrawing()) : nullptr;
}

void AnnotateMenu::addText(const QString &text, bool append)
{
    TextDrawing *drawing = getTextDrawing();
    if (!drawing)
        return;
    drawing->setText(append ? drawing->text() + text : text);
    repaintPane();
}

void AnnotateMenu::textBackspace()
{
    TextDrawing *drawing = getTextDrawing();
    if (!drawing || drawing->text().isEmpty())
        return;
    drawing->setText(drawing->text().chopped(1));
    repaintPane();
}

void AnnotateMenu::toggleArrow()
{
    m_arrow = !m_arrow;
    if (TextDrawing *drawing = getTextDrawing())
        drawing->setAnchor(m_arrow);
}

bool AnnotateMenu::keyPress(int key, int)
{
    if (typesCharacter(key)) {
        addText(QString(QChar(char16_t(key))), true);
        return true;
    }
    switch (key) {
    case KeyContainer::Key_Select:
        // An annotation left empty is deleted by the host on commit. The
        // arrow flag stays the menu's: the next text starts without one.
        if (VideoPaneDrawing *drawings = host(); drawings && drawings->drawingInProgress())
            drawings->commitDrawing();
        beginText();
        return true;
    case KeyContainer::Key_Annotate:
        if (currentPage() + 1 >= pages())
            deleteLater();
        else
            nextPage();
        return true;
    case Qt::Key_Backspace: textBackspace(); return true;
    default: return false;
    }
}

bool AnnotateMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("AnnotateMenu");
    anchor.clear();
    return true;
}
