#include "Workflows.h"

Workflows::Workflows(QObject *parent) : QObject(parent)
{
}

QList<QWidget *> Workflows::getSideBarWidgets()
{
    return {};
}

BaseWorkflow *Workflows::getCurrentWorkflow() const
{
    return nullptr;
}
