/*
 * Keeps the workflows in a list where a workflow's position is its id, and holds which one is
 * current. The settings handlers do not touch the current id: they call setEnabled on a workflow,
 * and its signals lead to the two slots that change the id and announce it. Those connections are
 * direct, so the slots run nested inside setEnabled. A switch therefore notes the outgoing id in
 * m_replaced first, and the nested off signal is taken as part of the switch.
 */
#include "Workflows.h"

#include "BaseWorkflow.h"
#include "CarcassWorkflow.h"
#include "CpfLog.h"
#include "ReproWorkflow.h"
#include "Settings.h"
#include "SheepWorkflow.h"
#include "WorkflowWidget.h"

Workflows::Workflows(QObject *parent) : QObject(parent)
{
    // The order of these calls fixes the ids 0, 1 and 2. They come before the settings are
    // monitored because the handlers search this list.
    addWorkflow(new ReproWorkflow(this));
    addWorkflow(new CarcassWorkflow(this));
    addWorkflow(new SheepWorkflow(this));
    // The supported list first, so that the active name meets a known list.
    Settings::monitor(Cfg_Settings::SUPPORTED_WORKFLOWS, this, SLOT(handleSupportedWorkflowChanged(QString)), true);
    Settings::monitor(Cfg_Settings::ACTIVE_WORKFLOW, this, SLOT(handleActiveWorkflowChanged(QString)), true);
}

BaseWorkflow *Workflows::addWorkflow(BaseWorkflow *workflow)
{
    const int id = int(m_workflows.size());
    workflow->setId(id);
    m_workflows.append(workflow);
    connect(workflow, &BaseWorkflow::enabled, this, &Workflows::handleWorkflowEnabled, Qt::DirectConnection);
    connect(workflow, &BaseWorkflow::disabled, this, &Workflows::handleWorkflowDisabled, Qt::DirectConnection);
    CPF_LOG(DEBUG, "Workflows") << "Workflow " << workflow->getName() << " added with ID: " << id;
    // An enabled signal sent before the connects above reached no slot, so the slot is called by
    // hand. It must follow the append, since the slot reads the list at id.
    if (workflow->isEnabled())
        handleWorkflowEnabled(id);
    return workflow;
}

QList<QWidget *> Workflows::getSideBarWidgets()
{
    QList<QWidget *> panels;
    for (BaseWorkflow *workflow : std::as_const(m_workflows))
        panels << workflow->getSideBarWidget();
    return panels;
}

QWidget *Workflows::getSideBarWidget(int id)
{
    BaseWorkflow *workflow = m_workflows.value(id);
    return workflow ? workflow->getSideBarWidget() : nullptr;
}

BaseWorkflow *Workflows::getCurrentWorkflow() const
{
    return m_current >= 0 ? m_workflows.value(m_current) : nullptr;
}

void Workflows::handleWorkflowEnabled(int id)
{
    if (id == m_current)
        return;
    if (BaseWorkflow *previous = getCurrentWorkflow()) {
        // Its disabled signal arrives before setEnabled returns and must not
        // announce "no workflow" in between.
        m_replaced.append(m_current);
        previous->setEnabled(false);
    }
    // Switching from 0 to 2 marks 0, swallows its off signal, then sets 2 here, so listeners get
    // one workflowActivated(2) and no -1.
    m_current = id;
    CPF_LOG(DEBUG, "Workflows") << "Activated " << m_workflows.at(id)->getName() << " workflow";
    Q_EMIT workflowActivated(id);
}

void Workflows::handleWorkflowDisabled(int id)
{
    // Removing the mark along with testing it lets a later, real switch-off of the same workflow
    // be announced.
    if (m_replaced.removeAll(id) > 0)
        return;
    CPF_LOG(DEBUG, "Workflows") << "Disable workflow " << m_workflows.value(id)->getName();
    m_current = -1;
    Q_EMIT workflowActivated(-1);
}

void Workflows::handleSupportedWorkflowChanged(QString value)
{
    if (value.isEmpty())
        CPF_LOG(DEBUG, "Workflows") << "Current exam type does not support any workflows!";
    else
        CPF_LOG(DEBUG, "Workflows") << "Supported workflows: " << value;
    // Entries are not trimmed, so a space after a comma becomes part of the name. An empty value
    // gives a list of one empty string.
    m_supported = value.split(QLatin1Char(','));
    if (BaseWorkflow *current = getCurrentWorkflow(); current && !m_supported.contains(current->getName())) {
        CPF_LOG(DEBUG, "Workflows") << "Disable " << current->getName() << " workflow since it is no longer supported";
        current->setEnabled(false);
    }
}

void Workflows::handleActiveWorkflowChanged(QString value)
{
    // An empty name does not stop a current workflow that is still in m_supported.
    if (value.isEmpty()) {
        if (BaseWorkflow *current = getCurrentWorkflow(); current && !m_supported.contains(current->getName())) {
            CPF_LOG(DEBUG, "Workflows") << "Disable " << current->getName() << " since it is no longer supported";
            current->setEnabled(false);
        }
        return;
    }
    for (BaseWorkflow *workflow : std::as_const(m_workflows)) {
        if (workflow->getName() == value) {
            if (workflow != getCurrentWorkflow())
                workflow->setEnabled(true);
            return;
        }
    }
    CPF_LOG(ERROR, "Workflows") << "Workflow " << value << " is not supported";
}
