#include "LumoSideBar.h"

#include "Cpf_Trace.h"
#include "LumoGroupBox.h"
#include "Settings.h"

#include <QLabel>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {

constexpr int kStackMinimumWidth = 126;
constexpr int kFree = -1;
const QColor kLineColour(255, 255, 255, 255);

// The pages in the order of their index (LumoSideBar::Page). The lists take
// the room they need; a calculation's frame keeps its height whether or not a
// result is shown.
struct PageLayout {
    const char *title;
    int boxHeight;
    int contentHeight;
};
constexpr PageLayout kPages[] = {
    {"Distance", kFree, kFree},
    {"Area", kFree, kFree},
    {"Teichholz", 220, 175},
    {"LA/LO", 90, 45},
    {"% Lesion", 75, kFree},
    {"% Difference", 75, kFree},
    {"% Change", 90, 45},
};

QListWidget *makeList()
{
    auto *list = new QListWidget;
    list->setDragEnabled(false);
    list->setStyleSheet(QStringLiteral("background-color: transparent;"));
    return list;
}

QLabel *makeLabel()
{
    auto *label = new QLabel;
    label->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    return label;
}

void appendLine(QListWidget *list, const QString &text)
{
    auto *line = new QListWidgetItem(text);
    line->setForeground(kLineColour);
    list->addItem(line);
}

} // namespace

LumoSideBar *LumoSideBar::Instance(QWidget *parent)
{
    static LumoSideBar *const panel = new LumoSideBar(parent);
    return panel;
}

LumoSideBar::LumoSideBar(QWidget *parent)
    : QWidget(parent),
      m_stack(new QStackedWidget),
      m_distances(makeList()),
      m_areas(makeList()),
      m_teichholz(makeLabel()),
      m_lalo(makeLabel()),
      m_lesion(makeLabel()),
      m_percentDiff(makeLabel()),
      m_percentChange(makeLabel()),
      // Taken once: the default page follows the choice the unit started
      // with, not a later change in the options.
      m_quickMeasure(Settings::value(Cfg_Settings::QUICK_MEASURE).toString())
{
    // The pages sit a third of the way down the column.
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(m_stack);
    layout->addStretch(2);

    m_stack->setMinimumWidth(kStackMinimumWidth);
    QWidget *const contents[] = {m_distances, m_areas, m_teichholz, m_lalo, m_lesion, m_percentDiff, m_percentChange};
    static_assert(std::size(contents) == std::size(kPages));
    for (std::size_t index = 0; index < std::size(kPages); ++index) {
        const PageLayout &shape = kPages[index];
        auto *page = new LumoGroupBox(QString::fromLatin1(shape.title));
        if (shape.boxHeight != kFree)
            page->setFixedHeight(shape.boxHeight);
        if (shape.contentHeight != kFree)
            contents[index]->setFixedHeight(shape.contentHeight);
        page->addWidget(contents[index]);
        m_stack->addWidget(page);
    }
    m_stack->setCurrentIndex(defaultPage());
    m_stack->hide();
}

LumoSideBar::Page LumoSideBar::defaultPage() const
{
    return m_quickMeasure.contains(QLatin1String("Dist")) ? DistancePage : AreaPage;
}

bool LumoSideBar::shows(Page page) const
{
    // The page the stack is set to, also while the stack is hidden: a
    // measurement removed then must not leave its line behind.
    return m_stack->currentIndex() == page;
}

void LumoSideBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 255));
    painter.drawRect(event->rect());
}

QLabel *LumoSideBar::label(Page page) const
{
    QLabel *const labels[] = {nullptr, nullptr, m_teichholz, m_lalo, m_lesion, m_percentDiff, m_percentChange};
    return page >= 0 && std::size_t(page) < std::size(labels) ? labels[page] : nullptr;
}

void LumoSideBar::setStackedVisible(bool visible)
{
    m_stack->setVisible(visible);
}

void LumoSideBar::clearAllMeasurements()
{
    clearDistMeas();
    clearAreaMeas();
    for (QLabel *result : {m_teichholz, m_lalo, m_lesion, m_percentDiff, m_percentChange})
        result->setText(QString());
    m_stack->setCurrentIndex(defaultPage());
}

void LumoSideBar::clearShownRatioResult()
{
    // The lesion and LA/LO results are made of the figures on the image:
    // once one of those goes, the shown result no longer holds. The others
    // stay until their calculation reports again.
    for (const Page page : {LesionPage, LaLoPage}) {
        QLabel *result = label(page);
        if (shows(page) && !result->text().isEmpty())
            result->setText(QString());
    }
}

void LumoSideBar::clearSelectedMeas(int row)
{
    if (shows(DistancePage))
        clearSelectedDistMeas(row);
    if (shows(AreaPage))
        clearSelectedAreaMeas(row);
    clearShownRatioResult();
}

void LumoSideBar::clearKeyedMeas(const QString &key)
{
    // A line is the letter, a blank and the value: the blank keeps "A" from
    // taking a line of "AB". Letters are unique over both lists.
    if (!key.isEmpty()) {
        const QString prefix = key + QLatin1Char(' ');
        for (QListWidget *list : {m_distances, m_areas}) {
            for (int row = list->count() - 1; row >= 0; --row) {
                if (list->item(row)->text().startsWith(prefix))
                    delete list->takeItem(row);
            }
        }
    }
    clearShownRatioResult();
}

void LumoSideBar::clearDistMeas()
{
    m_distances->clear();
}

void LumoSideBar::clearAreaMeas()
{
    m_areas->clear();
}

void LumoSideBar::clearSelectedDistMeas(int row)
{
    // Nothing when there is no line at row.
    delete m_distances->takeItem(row);
}

void LumoSideBar::clearSelectedAreaMeas(int row)
{
    delete m_areas->takeItem(row);
}

void LumoSideBar::changeStackedIndex(int index)
{
    m_stack->setCurrentIndex(index);
}

void LumoSideBar::setDistMeas(QString &text)
{
    // A distance reports again as it is moved or re-measured: its line is
    // found by its letter and updated in place, so the lines keep the order
    // in which the distances were first reported.
    const QString key = text.split(QLatin1Char(' ')).constFirst();
    const QList<QListWidgetItem *> lines = m_distances->findItems(key, Qt::MatchStartsWith);
    if (lines.isEmpty())
        appendLine(m_distances, text);
    else if (lines.size() == 1)
        lines.constFirst()->setText(text);
    else
        cpf_trace(0, "TRACE: ERROR! DUPLICATES IN THE MEASUREMENTS!\n");
}

void LumoSideBar::setAreaMeas(QString text)
{
    // An area reports once, when it is finished: every report is a line.
    appendLine(m_areas, text);
}

void LumoSideBar::setlaloMeasure(QString text)
{
    m_lalo->setText(text);
}

void LumoSideBar::setlesionMeasure(QString text)
{
    m_lesion->setText(text);
}

void LumoSideBar::setTeichholzMeasure(QString text)
{
    m_teichholz->setText(text);
}

void LumoSideBar::setPercentDiff(QString text)
{
    m_percentDiff->setText(text);
}

void LumoSideBar::setPercentChange(QString text)
{
    // "left - right = change%" is too wide for the column: the break comes
    // after the separator " - ". The change is signed, so the last "-" may be
    // the result's own minus sign; without the separator the break follows
    // the blank after the last "-" (after the first character when there is
    // none).
    const int separator = text.indexOf(QLatin1String(" - "));
    const int dash = separator >= 0 ? separator + 1 : int(text.lastIndexOf(QLatin1Char('-')));
    text.insert(dash + 2, QLatin1Char('\n'));
    m_percentChange->setText(text);
}
