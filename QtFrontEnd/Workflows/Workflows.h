#pragma once

#include <QList>
#include <QObject>

class BaseWorkflow;
class QWidget;

// The registry of the livestock workflows. Only what the side bar uses of it
// so far: the workflows' side panels, the active workflow and the signal of a
// change; no workflow is registered yet.
class Workflows : public QObject
{
    Q_OBJECT

public:
    explicit Workflows(QObject *parent = nullptr);

    // The side panels in workflow-id order; the caller takes them over.
    QList<QWidget *> getSideBarWidgets();
    // The active workflow, or null.
    BaseWorkflow *getCurrentWorkflow() const;

Q_SIGNALS:
    // The id of the workflow that became active; negative for none.
    void workflowActivated(int id);
};
