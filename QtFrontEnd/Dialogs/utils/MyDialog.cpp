#include "MyDialog.h"

#include "ElidedLabel.h"

#include "ButtonBar.h"
#include "InnerWidgetStyler.h"
#include "ScreenFrame.h"
#include "SmartDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
QString TitleStyle(const QColor &c)
{
    return QStringLiteral("QLabel { color: white; padding: 6px; border-style: solid; border-top-left-radius: 5px; "
                          "border-top-right-radius: 5px; font-weight: bold; background: qlineargradient(x1:0, y1:0, "
                          "x2:0, y2:1, stop:0 rgba(%1, %2, %3, %4), stop:1 rgba(%5, %6, %7, %4)); }")
        .arg(c.red() / 2)
        .arg(c.green() / 2)
        .arg(c.blue() / 2)
        .arg(c.alpha() / 2)
        .arg(c.red() / 2 / 2)
        .arg(c.green() / 2 / 2)
        .arg(c.blue() / 2 / 2);
}

// The rows of a dialog in a scrolled area that asks for all the room its
// rows want (Qt's own hint stops at a few dozen lines). No scroll bar: some
// dialogs have a fixed width their rows fill, and on a keypad the focus,
// not a bar, moves the rows; a row cut at the edge shows there is more. It
// never scrolls on a key either: the dialog moves the focus, and the focus
// moves the rows.
class RowsArea : public QScrollArea
{
public:
    RowsArea()
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    }

    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QScrollArea::sizeHint(); }

    QSize minimumSizeHint() const override
    {
        if (!widget())
            return QScrollArea::minimumSizeHint();
        // As narrow as the rows allow, as low as the window was given room.
        const QSize rows = widget()->minimumSizeHint();
        return QSize(rows.width(), qMin(rows.height(), maximumHeight()));
    }

    // Rows shown, hidden or added after the window was laid out change what
    // the area asks for; the window's layout is told, as it would be were
    // the rows its own.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
};

bool fullDialogOnStack()
{
    for (SmartDialog *dialog : ButtonBar::Instance()->FindAll<SmartDialog>()) {
        if (MyDialog *window = dialog->dialogWindow(); window && window->isFull())
            return true;
    }
    return false;
}
} // namespace

QString BackgroundStylesheet()
{
    const QColor c = DialogField::BackgroundColor(DialogField::OPAQUE);
    return QStringLiteral("QGroupBox { color: white; background-color: rgb(%1, %2, %3); }")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

MyDialog::MyDialog(const QString &title, SmartDialog *owner, Qt::WindowFlags flags, DialogField::Opacity opacity,
    bool full, bool bottom)
    : QDialog(ScreenFrame::window(), flags), m_opacity(opacity), m_owner(owner), m_full(full), m_bottom(bottom)
{
    InnerWidgetStyler::install();
    m_framed = !full && !bottom && fullDialogOnStack();
    if (!m_framed) {
        m_topLayout = new QVBoxLayout(this);
        m_topLayout->setContentsMargins(0, 0, 0, 0);
        if (flags.testFlag(Qt::FramelessWindowHint)) {
            // A title may name a patient (up to 64 characters, in capitals):
            // one wider than the screen leaves keeps both its ends, where
            // names typed alike differ most often, and never widens the
            // window past the screen.
            auto *titleLabel = new ElidedLabel(title.toUpper());
            titleLabel->setTextFormat(Qt::PlainText);
            titleLabel->setShortening([](const QString &text, const QFontMetrics &metrics, int room) {
                return metrics.elidedText(text, Qt::ElideMiddle, room);
            });
            titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            titleLabel->setAlignment(Qt::AlignLeft);
            titleLabel->setStyleSheet(TitleStyle(DialogField::BackgroundColor(m_opacity)));
            m_topLayout->addWidget(titleLabel);
        }
    } else {
        m_opacity = DialogField::TRANSLUCENT;
        auto *frame = new QGroupBox(QStringLiteral(" ") + title.toUpper());
        frame->setStyleSheet(BackgroundStylesheet());
        auto *centre = new QGridLayout(this);
        for (int i = 0; i < 3; ++i) {
            const int stretch = i == 1 ? 0 : 100;
            centre->setRowStretch(i, stretch);
            centre->setColumnStretch(i, stretch);
        }
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                if (r != 1 || c != 1)
                    centre->addItem(new QSpacerItem(0, 0), r, c);
            }
        }
        centre->addWidget(frame, 1, 1);
        m_topLayout = new QVBoxLayout(frame);
    }

    m_rows = new QWidget;
    m_rows->setObjectName(QStringLiteral("rows"));
    m_grid = new QGridLayout(m_rows);
    m_grid->setContentsMargins(11, 11, 5, 5);
    m_grid->setVerticalSpacing(2);
    m_grid->setHorizontalSpacing(8);
    auto *area = new RowsArea;
    area->setWidget(m_rows);
    m_rows->setAutoFillBackground(false);
    m_rowsArea = area;
    m_topLayout->addWidget(m_rowsArea);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { showRowOf(now); });

    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    ScreenFrame::updateImageArea();
}

MyDialog::~MyDialog()
{
    if (SmartDialog *owner = m_owner) {
        m_owner = nullptr;
        owner->m_window = nullptr;
        owner->m_repaintOnDelete = false;
        ButtonBar::Dispose(owner);
    }
    if (m_repaintOnDelete)
        ScreenFrame::updateImageArea();
}

QGridLayout *MyDialog::changeLayout(QGridLayout *grid)
{
    QGridLayout *previous = m_grid;
    m_grid = grid;
    return previous;
}

QMargins MyDialog::getLayoutMargins() const
{
    return m_grid->contentsMargins();
}

int MyDialog::getLayoutVSpacing() const
{
    return m_grid->verticalSpacing();
}

int MyDialog::getLayoutHSpacing() const
{
    return m_grid->horizontalSpacing();
}

void MyDialog::addToLayout(QWidget *widget)
{
    m_grid->addWidget(widget, m_grid->rowCount(), 0, 1, -1);
}

void MyDialog::SetTopLayoutSizeConstraint(const QLayout::SizeConstraint &constraint)
{
    m_topLayout->setSizeConstraint(constraint);
}

void MyDialog::fitRows(int height)
{
    if (height < 0) {
        m_rowsArea->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // What the window has beside its rows: title, frame and margins.
    m_rowsArea->setMaximumHeight(QWIDGETSIZE_MAX);
    m_topLayout->activate();
    const int beside = qMax(0, sizeHint().height() - m_rowsArea->sizeHint().height());
    m_rowsArea->setMaximumHeight(qMax(0, height - beside));
    m_topLayout->invalidate();
    m_topLayout->activate();
    // A window already sized for all its rows gives up the height they no
    // longer take.
    QSize wanted = size();
    wanted.setHeight(qMin(wanted.height(), height));
    if (wanted != size())
        resize(wanted);
}

void MyDialog::showRowOf(QWidget *widget)
{
    if (!widget || !m_rows->isAncestorOf(widget))
        return;
    // The band of the grid row the widget stands in, across all columns:
    // its caption and value label show with it.
    m_grid->activate();
    const QPoint centre = widget->mapTo(m_rows, widget->rect().center());
    QRect band = widget->geometry();
    band.moveTopLeft(widget->mapTo(m_rows, QPoint(0, 0)));
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const QRect cell = m_grid->cellRect(row, 0);
        if (cell.isValid() && centre.y() >= cell.top() && centre.y() <= cell.bottom()) {
            band = band.united(QRect(band.left(), cell.top(), 1, cell.height()));
            break;
        }
    }
    const int spacing = m_grid->verticalSpacing();
    m_rowsArea->ensureVisible(band.center().x(), band.center().y(), 0, band.height() / 2 + spacing);
}

void MyDialog::paintEvent(QPaintEvent *)
{
    QColor colour = DialogField::BackgroundColor(m_opacity);
    // A floating dialog is darker and more opaque than the image it covers.
    if (!m_full && !m_bottom)
        colour = QColor(colour.red() / 3, colour.green() / 3, colour.blue() / 3, (colour.alpha() + 255) / 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect(), 5, 5);
}

void MyDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Q_EMIT resized();
}

void MyDialog::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    if (m_owner)
        m_owner->OnClose();
}

void MyDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    ScreenFrame::updateImageArea();
}
