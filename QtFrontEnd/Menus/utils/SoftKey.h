#pragma once

#include "SoftKeyStyle.h"

#include <QObject>
#include <QString>

class SoftKeyBar;

// One soft key of a menu: a name, a kind, a style and an enabled flag. A
// press emits click(), which runs the key's own clicked() and reaches every
// other receiver connected to it. A key belongs to the bar it was inserted
// into and is deleted with it.
class SoftKey : public QObject
{
    Q_OBJECT

public:
    enum SoftKeyType { INVALID_KEY = -1, PLAIN_KEY = 0, DIALOG_KEY = 1, MENU_KEY = 2, BACK_KEY = 3 };
    Q_ENUM(SoftKeyType)

    // An unnamed, disabled key.
    explicit SoftKey(SoftKey::SoftKeyType type);
    // Enabled exactly when name is not a null string ("" is enabled).
    explicit SoftKey(const QString &name, SoftKey::SoftKeyType type = PLAIN_KEY);
    ~SoftKey() override;

    // Shows text above the key when its value pop-up is on.
    virtual void showPopupDisplay(const QString &text);
    virtual void setSoftKeyBar(SoftKeyBar *bar, int index);
    virtual QString getName() const;
    virtual bool isEnabled() const;
    virtual int getIndex() const;
    virtual SoftKeyStyle getStyle() const;
    virtual void hidePopupDisplay();
    // refresh: redraw the soft keys at once.
    virtual void setEnabled(bool enabled, bool refresh = true);

    SoftKey::SoftKeyType getType() const { return m_type; }
    SoftKeyBar *getSoftKeyBar() const { return m_bar; }
    void setPopupDisplayEnabled(bool enabled) { m_popupEnabled = enabled; }
    bool isPopupDisplayEnabled() const { return m_popupEnabled; }
    bool isMenuKey() const { return m_type == MENU_KEY; }
    bool isDialogKey() const { return m_type == DIALOG_KEY; }
    bool isBackKey() const { return m_type == BACK_KEY; }
    bool isInvalidKey() const { return m_type == INVALID_KEY; }
    // Presses the key: emits click(index, name, key).
    void doClick();

    // A name with a direction: on two soft-key rows the name, a blank and a
    // triangle; on one row the name with "+" (right, up) or "-" (left, down).
    static QString RKeyName(const QString &name);
    static QString LKeyName(const QString &name);
    static QString UKeyName(const QString &name);
    static QString DKeyName(const QString &name);

Q_SIGNALS:
    void click(int index, QString name, SoftKey *key);

public Q_SLOTS:
    void setName(const QString &name);
    void setStyle(SoftKeyStyle style);
    virtual void clicked() = 0;

private:
    int m_index = -1;
    SoftKeyType m_type;
    SoftKeyBar *m_bar = nullptr;
    QString m_name;
    bool m_enabled;
    bool m_popupEnabled = false;
    SoftKeyStyle m_style;
};
