#include "LumoGroupBox.h"

#include <QGroupBox>
#include <QVBoxLayout>

// Placeholder body.
LumoGroupBox::LumoGroupBox(const QString &title, QWidget *parent)
    : QWidget(parent), m_title(title), m_groupBox(new QGroupBox(title, this)), m_content(new QVBoxLayout(m_groupBox))
{
}

void LumoGroupBox::addWidget(QWidget *widget)
{
    m_content->addWidget(widget);
}
