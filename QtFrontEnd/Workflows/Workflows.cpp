#include "Workflows.h"

Workflows::Workflows(QObject *parent)
    : QObject(parent)
{
}
