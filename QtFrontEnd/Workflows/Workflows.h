#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class BaseWorkflow;
class QWidget;

// The registry of the livestock workflows: gives each its id (its place in
// the list), keeps at most one of them on (the current one), and follows the
// control manager's choice of the workflows an exam type allows
// (SUPPORTED_WORKFLOWS) and of the one it starts (ACTIVE_WORKFLOW). Names
// are compared exactly, letter case included.
class Workflows : public QObject
{
    Q_OBJECT

public:
    explicit Workflows(QObject *parent = nullptr);

    // Gives workflow the next id and follows its on/off signals; one that
    // switched itself on before it had an id becomes current at once.
    BaseWorkflow *addWorkflow(BaseWorkflow *workflow);
    // The side panels in workflow-id order; the caller places them.
    QList<QWidget *> getSideBarWidgets();
    // The number of workflows; their ids run from 0.
    int count() const { return int(m_workflows.size()); }
    // The side panel of workflow id, made on the first call; null for an id
    // without a workflow or a panel already deleted.
    QWidget *getSideBarWidget(int id);
    // The current workflow, or null.
    BaseWorkflow *getCurrentWorkflow() const;

Q_SIGNALS:
    // The id of the workflow that became current; -1 for none.
    void workflowActivated(int id);

private Q_SLOTS:
    void handleWorkflowEnabled(int id);
    void handleWorkflowDisabled(int id);
    void handleSupportedWorkflowChanged(QString value);
    void handleActiveWorkflowChanged(QString value);

private:
    int m_current = -1;
    QList<int> m_replaced;
    QList<BaseWorkflow *> m_workflows;
    QStringList m_supported;
};
