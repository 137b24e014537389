/*
 * Binds device keys to the buttons of a remote control through a small waiting state. A click
 * reaches assignBluetoothKey() through the signal mapper and opens a wait for one key index; the
 * next key given to handleKeyPress() or handleButtonClicked() goes through assign(), which updates
 * the label and writes the setting. Buttons, labels and setting ids are found by the same key
 * index, so subclasses must build their lists in key order and hand them to initializeMapping()
 * before the field is placed. A page may delete the labels it shows, hence the guarded pointers.
 */
#include "BluetoothRemote.h"

#include "ButtonField.h"
#include "CpfLog.h"
#include "KeyContainer.h"
#include "Settings.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalMapper>

#include <algorithm>

using S = Cfg_Settings;

namespace {
const char kBorderless[] = " QPushButton { border: none; border-width: 0px; border-color: transparent; }";

// Relies on the ten remote codes being consecutive; handleKeyPress() subtracts the first one to
// get the key index.
bool isRemoteKey(int key)
{
    return key >= KeyContainer::Key_Bluetooth1 && key <= KeyContainer::Key_Bluetooth10;
}

int storedKey(S::SettingId id)
{
    return Settings::value(id).toInt();
}
} // namespace

BluetoothRemote::BluetoothRemote() : BluetoothRemote(QString(), QString(), S::INVALID, 0)
{
}

BluetoothRemote::BluetoothRemote(const QString &name, const QString &type, S::SettingId firstKey, int keyCount)
    : DialogField(S::INVALID, QStringLiteral("BluetoothRemote")),
      m_name(name),
      m_type(type),
      m_firstKey(firstKey),
      m_keyCount(std::max(keyCount, 0)),
      m_mapper(new QSignalMapper(this))
{
    connect(m_mapper, &QSignalMapper::mappedInt, this, &BluetoothRemote::assignBluetoothKey);
}

BluetoothRemote::~BluetoothRemote()
{
    // Labels of its own that no page took are this field's to free.
    for (const QPointer<QLabel> &label : std::as_const(m_labels)) {
        if (label && !label->parentWidget())
            delete label.data();
    }
}

QString BluetoothRemote::keyName(int code)
{
    QString name = KeyContainer::Name(code);
    if (name.startsWith(QLatin1String("Key_")))
        name.remove(0, 4);
    return name;
}

// Needs the settings of one remote to have consecutive ids: index 2 gives the id two after the
// first. The index is not checked here, so callers keep it within the key count.
S::SettingId BluetoothRemote::resolveSettingIdForIndex(int index) const
{
    return S::SettingId(int(m_firstKey) + index);
}

ButtonField *BluetoothRemote::createAssignButton(const QString &caption, int index)
{
    const S::SettingId id = resolveSettingIdForIndex(index);
    auto *field = new ButtonField({caption}, keyName(storedKey(id)), false);
    // The field's widgets go to the page that places them; the field itself
    // lives as long as this one.
    field->setParent(this);
    QPushButton *button = field->buttons().value(0);
    if (button) {
        button->setStyleSheet(button->styleSheet() + QLatin1String(kBorderless));
        button->setProperty("btSettingId", int(id));
        button->setProperty("btButtonIndex", index);
        // The mapper turns the button's plain click into its key index and passes that to
        // assignBluetoothKey().
        m_mapper->setMapping(button, index);
        connect(button, &QPushButton::clicked, m_mapper, qOverload<>(&QSignalMapper::map));
    }
    return field;
}

// Pads the labels to the key count with null entries. An empty list, as the Zol remote passes,
// leaves each label to be looked up by fetchLabelForIndex().
void BluetoothRemote::initializeMapping(const QList<ButtonField *> &buttons, const QList<QLabel *> &labels)
{
    m_buttons = buttons;
    m_labels.clear();
    for (QLabel *label : labels)
        m_labels.append(label);
    while (m_labels.size() < m_keyCount)
        m_labels.append(nullptr);
}

QLabel *BluetoothRemote::fetchLabelForIndex(int index)
{
    if (index < 0 || index >= m_keyCount)
        return nullptr;
    while (m_labels.size() <= index)
        m_labels.append(nullptr);
    // The guarded pointer turns null when the page deletes the label, so this lookup also runs
    // again after that.
    if (!m_labels[index]) {
        // A key without a label of its own shows its button field's label,
        // which exists once the field is placed.
        ButtonField *field = m_buttons.value(index);
        if (field && !field->labels().isEmpty())
            m_labels[index] = field->labels().first();
    }
    return m_labels[index];
}

void BluetoothRemote::setAssignLabel(int index, const QString &text)
{
    if (QLabel *label = fetchLabelForIndex(index))
        label->setText(text);
}

void BluetoothRemote::placeButtonFields(QGridLayout *grid, int row, int column)
{
    int n = 0;
    for (ButtonField *field : std::as_const(m_buttons)) {
        if (field)
            field->AddToLayout(grid, row + n++, column);
    }
}

void BluetoothRemote::AddToLayout(QGridLayout *grid, int row, int column)
{
    placeButtonFields(grid, row, column);
    for (int i = 0; i < m_keyCount; ++i)
        fetchLabelForIndex(i);
}

bool BluetoothRemote::contains(QWidget *)
{
    return false;
}

bool BluetoothRemote::setFocus()
{
    for (ButtonField *field : std::as_const(m_buttons)) {
        if (field)
            return field->setFocus();
    }
    return false;
}

// The field as a whole has no value: assign() writes each key's setting directly, so the value
// hooks stay empty.
QString BluetoothRemote::value()
{
    return QString();
}

void BluetoothRemote::setValue(const QString &)
{
}

void BluetoothRemote::RetrieveValue()
{
}

void BluetoothRemote::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
    for (ButtonField *field : std::as_const(m_buttons)) {
        if (field)
            field->setEnabled(enabled);
    }
    for (const QPointer<QLabel> &label : std::as_const(m_labels)) {
        if (label)
            label->setEnabled(enabled);
    }
}

void BluetoothRemote::setConnected(bool connected)
{
    m_connected = connected;
}

void BluetoothRemote::updateBatteryLevel(int)
{
}

// Compares by prefix without regard to case, so "zol remote : C4:7C" matches "Zol Remote". The
// plain kind's empty name is a prefix of any label and matches them all.
bool BluetoothRemote::checkName(const QString &label) const
{
    return label.trimmed().toLower().startsWith(m_name.trimmed().toLower());
}

void BluetoothRemote::assignBluetoothKey(int index)
{
    // A key left waiting for another gets its assignment shown again.
    if (m_assigning && m_assignIndex != index)
        setAssignLabel(m_assignIndex, keyName(storedKey(resolveSettingIdForIndex(m_assignIndex))));
    m_assignIndex = index;
    // An index outside the keys, such as -1, cancels a waiting assignment: the old label is back
    // and nothing is stored. Clicking the same button again keeps the wait open.
    m_assigning = index >= 0 && index < m_keyCount;
    if (m_assigning)
        setAssignLabel(index, QStringLiteral("Press a Key"));
}

bool BluetoothRemote::assign(int key)
{
    // Refusing leaves m_assigning set, so the field goes on waiting for a usable key.
    if (isRemoteKey(key))
        return false;
    m_assigning = false;
    setAssignLabel(m_assignIndex, keyName(key));
    if (m_assignIndex >= 0 && m_assignIndex < m_keyCount)
        Settings::setValue(resolveSettingIdForIndex(m_assignIndex), key, Ctl_MsgPayload::APPLY_NORMAL);
    return true;
}

bool BluetoothRemote::handleKeyPress(int key)
{
    if (m_assigning) {
        // The keypad types lower-case letters; the dispatcher posts codes
        // as they are stored, so letters are kept as Qt's (capital) codes.
        if (key >= 'a' && key <= 'z')
            key -= 'a' - 'A';
        if (!assign(key)) {
            CPF_LOG(WARN, "BluetoothRemote")
                << "Caught key " << keyName(key) << " " << CpfLog::toHex(key) << ", ignoring it";
        }
        // True is returned for a refused key too: while an assignment waits, this field takes
        // every key.
        return true;
    }
    if (!isRemoteKey(key))
        return false;
    // Key_Bluetooth3 gives index 2 and opens the wait for that button, as a click would. A remote
    // key beyond the list, such as Key_Bluetooth9 with eight buttons, finds no field and is left
    // to the caller.
    const int index = key - KeyContainer::Key_Bluetooth1;
    ButtonField *field = m_buttons.value(index);
    QPushButton *button = field ? field->buttons().value(0) : nullptr;
    if (!button)
        return false;
    button->click();
    button->setFocus(Qt::OtherFocusReason);
    return true;
}

bool BluetoothRemote::handleButtonClicked(int index)
{
    if (!m_assigning)
        return false;
    // Index 0 assigns F1 and index 2 assigns F3; the press counts as taken even if assign()
    // refuses it.
    const int key = Qt::Key_F1 + index;
    if (!assign(key)) {
        CPF_LOG(WARN, "BluetoothRemote") << "Caught key " << keyName(key) << " (" << CpfLog::toHex(key)
                                         << "), ignoring it";
    }
    return true;
}

// Remote key 1 shows captions[4], "Assign Key Freeze", while its setting is still the second one:
// the order changes captions, not storage.
const ZolBluetoothRemote::KeyMapping ZolBluetoothRemote::ZolKeyMapping = {
    {0, 4, 1, 2, 3, 5, 7, 6},
    {"Assign Key Up", "Assign Key Down", "Assign Key Left", "Assign Key Right", "Assign Key Freeze",
        "Assign Key Record", "Assign Key Save", "Assign Key Select"},
};

ZolBluetoothRemote::ZolBluetoothRemote()
    : BluetoothRemote(QStringLiteral("Zol Remote"), QStringLiteral("ZOL Remote"), S::BLUETOOTH_ZOL_KEY_ID_1, 8)
{
    constexpr int kCaptions = int(std::size(ZolKeyMapping.captions));
    const int count = std::min({int(std::size(ZolKeyMapping.order)), kCaptions, getKeyCount()});
    QList<ButtonField *> buttons;
    // The position in the list must equal the key index, as key presses and labels are looked up
    // by it. The orders above all lie within the captions, so no key is skipped.
    for (int i = 0; i < count; ++i) {
        const int position = ZolKeyMapping.order[i];
        if (position >= 0 && position < kCaptions)
            buttons.append(createAssignButton(QString::fromLatin1(ZolKeyMapping.captions[position]), i));
    }
    initializeMapping(buttons, {});
}

void ZolBluetoothRemote::AddToLayout(QGridLayout *grid, int row, int column)
{
    placeButtonFields(grid, row, column);
}

GiSmartBluetoothRemote::GiSmartBluetoothRemote()
    : BluetoothRemote(QStringLiteral("GiSmart_Remote"), QStringLiteral("GiSmart"), S::BLUETOOTH_GISMART_KEY_ID_1, 10)
{
    QList<ButtonField *> buttons;
    QList<QLabel *> labels;
    for (int i = 0; i < getKeyCount(); ++i) {
        ButtonField *field = createAssignButton(QStringLiteral("Button %1").arg(i + 1), i);
        if (QPushButton *button = field->buttons().value(0)) {
            button->setIcon(QIcon(QStringLiteral(":/icons/GiSmart/GiSmart_Key%1.png").arg(i + 1)));
            button->setIconSize(QSize(48, 48));
            button->setText(QString());
        }
        // The labels are made here because AddToLayout() places the buttons itself and bypasses
        // ButtonField::AddToLayout(), which would otherwise create them.
        auto *label = new QLabel(keyName(storedKey(resolveSettingIdForIndex(i))));
        addQLabel(label, 0);
        buttons.append(field);
        labels.append(label);
    }
    initializeMapping(buttons, labels);
}

void GiSmartBluetoothRemote::AddToLayout(QGridLayout *grid, int row, int column)
{
    // Works in plain grid columns, stretched equally: left name, left picture, right picture,
    // right name.
    for (int c = column; c <= column + 3; ++c)
        grid->setColumnStretch(c, 1);
    const auto place = [&](int index, int gridRow, int gridColumn, Qt::Alignment alignment) {
        ButtonField *field = buttonFields().value(index);
        QPushButton *button = field ? field->buttons().value(0) : nullptr;
        if (!button)
            return;
        // The picture goes straight into the grid, out of its field's row.
        if (QLayout *box = field->fieldLayout())
            box->removeWidget(button);
        grid->addWidget(button, gridRow, gridColumn, alignment);
    };
    // Keys are placed in pairs: j = 1 puts keys 2 and 3 in row + 1, so ten keys fill five rows.
    for (int j = 0; j < getKeyCount() / 2; ++j) {
        if (QLabel *left = fetchLabelForIndex(2 * j))
            grid->addWidget(left, row + j, column, Qt::AlignRight | Qt::AlignVCenter);
        place(2 * j, row + j, column + 1, Qt::AlignCenter);
        place(2 * j + 1, row + j, column + 2, Qt::AlignCenter);
        if (QLabel *right = fetchLabelForIndex(2 * j + 1))
            grid->addWidget(right, row + j, column + 3, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void GiSmartBluetoothRemote::setEnabled(bool enabled)
{
    BluetoothRemote::setEnabled(enabled);
    for (const QPointer<QLabel> &label : assignLabels()) {
        if (label)
            label->setEnabled(enabled);
    }
}
