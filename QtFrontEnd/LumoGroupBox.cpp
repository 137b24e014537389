#include "LumoGroupBox.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 126;
// The title sits in the frame's top margin, so the frame line runs through
// the middle of the title's text.
const char *const kStyleSheet = "QGroupBox { color: white; border: 1px solid silver; border-radius: 4px; "
                                "margin-top: 6px; }     QGroupBox::title { subcontrol-origin: margin; left: 4px; "
                                "padding: 0px 4px 0px 4px; }";
} // namespace

LumoGroupBox::LumoGroupBox(const QString &title, QWidget *parent)
    : QWidget(parent),
      m_title(title),
      m_layout(new QVBoxLayout(this)),
      m_groupBox(new QGroupBox(title)),
      m_content(new QVBoxLayout(m_groupBox)),
      m_margins(0, 0, 0, 0)
{
    // The panel is only slightly wider than the frame: the frame fills the
    // page edge to edge.
    m_layout->setContentsMargins(m_margins);
    setFixedWidth(kWidth);
    m_groupBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_groupBox->setStyleSheet(QString::fromLatin1(kStyleSheet));
    m_layout->addWidget(m_groupBox, 0, Qt::AlignVCenter);
}

void LumoGroupBox::addWidget(QWidget *widget)
{
    m_content->addWidget(widget);
}
