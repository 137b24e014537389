#pragma once

#include "Cfg_Settings.h"
#include "WorkflowStatusLabel.h"

#include <QFont>
#include <QHash>
#include <QWidget>

class QFormLayout;
class QLabel;

// A workflow's side-bar panel: the workflow's name over "Workflow", then a
// column of rows, each a caption and a status label. A caption follows its
// label's Show and Hide. When a value no longer fits its label, every row
// shrinks by one font step per such update; only resetFontSize() brings the
// first size back.
class WorkflowWidget : public QWidget
{
    Q_OBJECT

public:
    explicit WorkflowWidget(const QString &name, QWidget *parent = nullptr);

    void addLabel(const QString &caption, WorkflowStatusLabel *label);
    void addLabel(const QString &caption, Cfg_Settings::SettingId id, int type, const QVariant &reference);
    void addLabel(
        const QString &caption, QObject *sender, const char *signal, const QString &initial, const QVariant &reference);

    // room: the label's width less its text's; below 0 the rows shrink.
    void adjustFont(const int &room);
    void resetFontSize();
    void setFont(const QFont &font);
    void setFontHeader(const QFont &font);
    void setHeaderVisible(const bool &visible);
    bool isHeaderVisible() const;

    // The caption of a status label of this panel, or null.
    QLabel *captionOf(const WorkflowStatusLabel *label) const { return m_captions.value(label); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_fontUnset = true;
    QFont m_initialFont;
    QFormLayout *m_form;
    QLabel *m_name;
    QLabel *m_workflow;
    QHash<const WorkflowStatusLabel *, QLabel *> m_captions;
};
