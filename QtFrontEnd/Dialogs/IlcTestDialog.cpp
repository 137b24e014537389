/*
 * Fills its rows from texts the control manager returns and IlcTexts parses: the image chains,
 * their arguments and the components to monitor. Picking a chain rebuilds the argument check
 * boxes, and each tick travels through a signal mapper into the list of selected names. Chain and
 * arguments take effect only through Apply, which writes them to a u-boot variable and starts a
 * reboot, while a monitor choice goes to the control manager at once. The check boxes are not
 * dialog fields, so the key handling steps through them itself.
 */
#include "IlcTestDialog.h"

#include "ButtonField.h"
#include "CheckboxField.h"
#include "ComboBoxField.h"
#include "CommandRunner.h"
#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "DialogBackKey.h"
#include "IlcTexts.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "Veltrin.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalMapper>
#include <QVariant>

namespace {
const char *const kTag = "IlcTestDialog";
const QString kNone = QStringLiteral("(NONE)");
const QString kChainVariable = QStringLiteral("ilc_chain");
const QString kMonitorVariable = QStringLiteral("ilc_fs_mon");

Ctl_MgrIf *controlManager()
{
    return Ctl_MgrIf::Instance(CPF_LOOPBACK_HOST);
}
} // namespace

// Each item is taken out before its content is deleted, so the loop ends when takeAt finds nothing
// more.
void removeFromLayout(QLayout *layout)
{
    CPF_LOG(DEBUG, kTag) << "clear layout " << layout->count();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        // A nested layout is its own layout item, so deleting it also deletes item; the else
        // branch keeps that from happening twice. A widget's item is a separate object and is
        // deleted there.
        if (QLayout *nested = item->layout()) {
            removeFromLayout(nested);
            delete nested;
        } else {
            delete item;
        }
    }
}

IlcTestDialog::IlcTestDialog() : SmartDialog(QStringLiteral("ILC Test"), DialogField::OPAQUE, false, true)
{
    // Must exist before changeIlcChain runs below, which maps every new check box through it.
    m_mapper = new QSignalMapper(this);

    QVariant chainsText;
    const int chains = controlManager()->getIlcChains(chainsText);
    if (chains != CPF_OK) {
        CPF_LOG(ERROR, kTag) << "Failed to get available ILC chains";
    } else {
        const IlcTexts::Chains read = IlcTexts::readChains(chainsText.toString());
        CPF_LOG(DEBUG, kTag) << "Current ILC chain " << read.current;
        m_chainField = AddField(new ComboBoxField(
            Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("ILC Chain"), read.offered, true));
        if (m_chainField) {
            // Preselected before the signal is connected, so that this cannot call changeIlcChain
            // while the argument panel is still missing; the explicit call below does the first
            // load.
            if (read.offered.contains(read.current))
                m_chainField->setValue(read.current);
            connect(
                m_chainField, qOverload<QString>(&ComboBoxField::valueChanged), this, &IlcTestDialog::changeIlcChain);
        }

        // Placed in the grid directly, in a row of its own after the chain's, not through
        // AddField. If the chains cannot be read, m_arguments stays null and the functions using
        // it return early.
        m_argumentPanel = new QWidget;
        m_arguments = new QFormLayout(m_argumentPanel);
        m_arguments->setContentsMargins(0, 0, 0, 0);
        QGridLayout *grid = dialogWindow()->gridLayout();
        grid->addWidget(m_argumentPanel, grid->rowCount(), 0, 1, 3);
        connect(m_mapper, &QSignalMapper::mappedString, this, &IlcTestDialog::optionChanged);
        changeIlcChain(read.current);
    }

    QVariant componentsText;
    if (controlManager()->getIlcComponents(componentsText) == CPF_OK) {
        // "(NONE)" comes first and is turned into an empty name by setFrameRateMeasureComp.
        const QStringList components = QStringList{kNone} + IlcTexts::readComponents(componentsText.toString());
        if (auto *monitor = AddField(new ComboBoxField(
                Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("Framerate monitor"), components, true)))
            connect(monitor, qOverload<QString>(&ComboBoxField::valueChanged), this,
                &IlcTestDialog::setFrameRateMeasureComp);
        if (auto *store = AddField(new CheckboxField(Cfg_Settings::INVALID, QStringLiteral("store in u-boot"))))
            connect(
                store, &CheckboxField::toggled, this, [this](bool checked) { setStoreFrameRateMeasureComp(checked); });
    }

    struct Button {
        const char *text;
        void (IlcTestDialog::*slot)();
    };
    static const Button buttons[] = {
        {"Reset", &IlcTestDialog::resetUBootEnv},
        {"Apply", &IlcTestDialog::applyClicked},
        {"Cancel", &IlcTestDialog::cancelClicked},
    };
    for (const Button &button : buttons) {
        if (auto *field = AddField(new ButtonField({QString::fromLatin1(button.text)}, false)))
            connect(field->buttons().constFirst(), &QPushButton::clicked, this, button.slot);
    }
}

// Reads the boxes from the form's field column. Rows emptied by removeFromLayout still count in a
// QFormLayout but hold no item, hence the null check.
QList<QCheckBox *> IlcTestDialog::argumentBoxes() const
{
    QList<QCheckBox *> boxes;
    if (!m_arguments)
        return boxes;
    for (int row = 0; row < m_arguments->rowCount(); ++row) {
        QLayoutItem *item = m_arguments->itemAt(row, QFormLayout::FieldRole);
        if (auto *box = item ? qobject_cast<QCheckBox *>(item->widget()) : nullptr)
            boxes << box;
    }
    return boxes;
}

// Fits the argument boxes between the chain row and the field after it. With two boxes, Down goes
// from the chain to box 0, box 1 and then the next field, and Up from that field goes to box 1.
// Keys not handled here go to SmartDialog.
bool IlcTestDialog::keyPress(int key, int step)
{
    const QList<QCheckBox *> boxes = argumentBoxes();
    QWidget *focus = dialogWindow() ? dialogWindow()->focusWidget() : nullptr;
    // The cast gives null for no focus or another kind of widget, and the list holds no null, so
    // at is then -1.
    const int at = boxes.indexOf(qobject_cast<QCheckBox *>(focus));
    const bool onChain = m_chainField && focus && m_chainField->contains(focus);
    int chainIndex = -1;
    for (int i = 0; m_chainField && i < fieldCount(); ++i)
        if (field(i) == m_chainField)
            chainIndex = i;
    if (at >= 0 && key == Qt::Key_Return) {
        // click() emits clicked, which the mapper listens to; setChecked would change the box
        // without reaching optionChanged.
        boxes.at(at)->click();
        return true;
    }
    if (!boxes.isEmpty() && key == Qt::Key_Down) {
        if (onChain) {
            boxes.first()->setFocus();
            return true;
        }
        if (at >= 0 && at + 1 < boxes.size()) {
            boxes.at(at + 1)->setFocus();
            return true;
        }
        // SmartDialog knows only the fields, so the focus returns to the chain first and the base
        // class then steps on from there.
        if (at >= 0 && m_chainField) {
            // Past the last box: on to the row after the chain's.
            m_chainField->setFocus();
            return SmartDialog::keyPress(key, step);
        }
    }
    if (!boxes.isEmpty() && key == Qt::Key_Up) {
        if (at > 0) {
            boxes.at(at - 1)->setFocus();
            return true;
        }
        if (at == 0 && m_chainField) {
            m_chainField->setFocus();
            return true;
        }
        // The field right after the chain's is the one below the boxes, so Up enters them from the
        // bottom.
        if (chainIndex >= 0 && focusedField() == chainIndex + 1) {
            boxes.last()->setFocus();
            return true;
        }
    }
    return SmartDialog::keyPress(key, step);
}

// Called once by the constructor and then for each choice in the chain row. The ticks belong to
// the former chain, so they are dropped before anything can fail; whenever the arguments cannot be
// loaded, the panel is left empty.
void IlcTestDialog::changeIlcChain(const QString &chain)
{
    CPF_LOG(DEBUG, kTag) << "Select ILC Chain " << chain;
    m_chain = chain;
    m_selected.clear();
    if (!m_arguments)
        return;
    // Deleting the boxes also removes their entries from the mapper, so a name used by both chains
    // leads to the new box.
    removeFromLayout(m_arguments);

    QVariant text;
    const int status = controlManager()->getIlcChainArgs(chain, text);
    // Not an error: this chain simply takes no arguments.
    if (status == CPF_NOT_IN_USE) {
        CPF_LOG(DEBUG, kTag) << chain << " does not support arguments";
        return;
    }
    if (status != CPF_OK) {
        CPF_LOG(ERROR, kTag) << "Failed to get arguments for " << chain << ": " << Cpf_Status(status);
        return;
    }
    CPF_LOG(DEBUG, kTag) << chain << " arguments " << text.toString();
    for (const IlcTexts::Argument &argument : IlcTexts::readArguments(text.toString())) {
        CPF_LOG(DEBUG, kTag) << argument.name << ": " << argument.description;
        auto *label = new QLabel(argument.description);
        label->setStyleSheet(DialogField::TextProperties(false, 0));
        auto *box = new QCheckBox;
        m_arguments->addRow(label, box);
        // A click now arrives at optionChanged as the argument's name, which is also the text that
        // Apply writes.
        m_mapper->setMapping(box, argument.name);
        connect(box, &QCheckBox::clicked, m_mapper, qOverload<>(&QSignalMapper::map));
    }
    if (dialogWindow())
        dialogWindow()->adjustSize();
}

// Keeps m_selected free of duplicates and in the order of ticking, not of display: ticking the
// second box "b" and then the first box "a" gives "b", "a".
void IlcTestDialog::optionChanged(const QString &name)
{
    CPF_LOG(DEBUG, kTag) << name << " changed";
    auto *box = qobject_cast<QCheckBox *>(m_mapper->mapping(name));
    if (!box) {
        CPF_LOG(ERROR, kTag) << "No checkbox";
        return;
    }
    if (box->isChecked() && !m_selected.contains(name))
        m_selected.append(name);
    else if (!box->isChecked())
        m_selected.removeAll(name);
    CPF_LOG(DEBUG, kTag) << name << ": " << (box->isChecked() ? "on" : "off");
}

void IlcTestDialog::setFrameRateMeasureComp(const QString &component)
{
    // Cleared first, so that after a failed call Apply cannot store the component chosen earlier.
    m_component = QString();
    const int status = controlManager()->setIlcFrameRateMon(component == kNone ? QString() : component);
    if (status != CPF_OK) {
        CPF_LOG(ERROR, kTag) << "Failed to set '" + component + "'" + "as framerate measure source: "
                             << Cpf_Status(status);
        return;
    }
    m_component = component;
    CPF_LOG(DEBUG, kTag) << "Set '" + component + "' as framerate measure source";
}

void IlcTestDialog::setStoreFrameRateMeasureComp(const bool &store)
{
    // Only remembered here; applyClicked acts on it.
    m_store = store;
}

// Writes the chain, requests the reboot, stores the monitor component if asked and closes the
// dialog. The monitor step does not depend on the chain having been written.
void IlcTestDialog::applyClicked()
{
    // The chain comes first, then its arguments, separated by semicolons: chain "A" with "x" and
    // "y" gives "A;x;y", and without arguments just "A".
    const QString value = QStringList(QStringList{m_chain} + m_selected).join(QLatin1Char(';'));
    QString old;
    // The former value serves only the log message.
    const bool hadOld = Veltrin::getUBootEnv(kChainVariable, old, true);
    if (Veltrin::setUBootEnv(kChainVariable, value)) {
        if (!hadOld)
            CPF_LOG(DEBUG, kTag) << "U-boot variable '" + kChainVariable + "' set to '" + value + "'";
        else
            CPF_LOG(DEBUG, kTag) << "U-boot variable " + kChainVariable + " change from '" + old + "' to '" + value
                    + "'";
        // Reached only once the variable is written. The command is detached, so the code below
        // still runs.
        if (CommandRunner::startDetached(QStringLiteral("shutdown"), {QStringLiteral("-r"), QStringLiteral("now")})) {
            CPF_LOG(DEBUG, kTag) << "reboot system";
            MessageDialog::createNotify(QStringLiteral("Reboot system"), QStringLiteral("Apply changes"), -1);
        } else {
            CPF_LOG(ERROR, kTag) << "Failed to reboot system";
        }
    }
    if (m_store) {
        if (Veltrin::setUBootEnv(kMonitorVariable, m_component))
            CPF_LOG(DEBUG, kTag) << "Set u-boot environment variable '" + kMonitorVariable + "' to '" + m_component
                    + "'";
        else
            CPF_LOG(ERROR, kTag) << "Failed to set u-boot environment variable '" + kMonitorVariable + "' to '"
                    + m_component + "'";
    }
    cancelClicked();
}

// Writes an empty value to both variables, each on its own, so one failure does not keep the other
// from being tried. The dialog stays open and no reboot is started.
void IlcTestDialog::resetUBootEnv()
{
    for (const QString &name : {kChainVariable, kMonitorVariable}) {
        if (Veltrin::setUBootEnv(name, QString()))
            CPF_LOG(DEBUG, kTag) << "Successfully unset u-boot variable " << name;
        else
            CPF_LOG(ERROR, kTag) << "Failed to unset u-boot variable " << name;
    }
}

// Also the last step of Apply. Leaves by way of the back key when the dialog has one, else closes
// directly.
void IlcTestDialog::cancelClicked()
{
    if (DialogBackKey *back = backKey())
        back->clicked();
    else
        close(true);
}
