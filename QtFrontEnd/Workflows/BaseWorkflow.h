#pragma once

#include "ButtonBar.h"
#include "Cfg_Settings.h"
#include "WorkflowStatusLabel.h"
#include "WorkflowWidget.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QKeyEvent;

// A livestock workflow: its name (the value the control manager's workflow
// settings use), its id in the registry (its panel's place in the side bar),
// its on/off state, device keys bound to its member functions, and its
// side-bar panel. The key dispatcher offers it keys while it is current and
// on; the RFID road offers it tags.
class BaseWorkflow : public QObject
{
    Q_OBJECT

public:
    // A key's action: true when it consumed the key.
    class KeyCallback
    {
    public:
        virtual ~KeyCallback() = default;
        virtual bool execute() = 0;
    };
    template <class T>
    class KeyMemberCallback : public KeyCallback
    {
    public:
        KeyMemberCallback(T *object, bool (T::*method)()) : m_object(object), m_method(method) { }
        bool execute() override { return (m_object->*m_method)(); }

    private:
        T *m_object;
        bool (T::*m_method)();
    };

    BaseWorkflow(const QString &name, QObject *parent = nullptr);
    ~BaseWorkflow() override;

    void setId(const int &id) { m_id = id; }
    int getId() const { return m_id; }
    QString getName() const { return m_name; }
    // The side-bar panel, made with its rows on the first call: its labels are
    // styled widgets (most of a megabyte for the three workflows) and a unit
    // may never show one. Null once the side bar deleted it.
    WorkflowWidget *getSideBarWidget();
    // The key event being handled; null outside a key callback.
    QKeyEvent *getCurrentKeyEvent() const { return m_currentKeyEvent; }

    virtual bool isEnabled() const { return m_enabled; }
    // Without an id only the state is kept: the registry takes it up when it
    // adds the workflow. Switched off, its session (when one is what the
    // next file is saved as) ends and its dialogs close: the next workflow
    // or exam starts from its own state.
    virtual void setEnabled(bool enabled);
    // Offers an RFID tag; true when the workflow took it.
    virtual bool setRfidTag(const QString &tag);
    // The session all workflows share (CARCASS_SCAN_SESSION).
    virtual QString getScanSession() const;

    // Runs the callback bound to the event's key; false when none is.
    bool handleKeyEvent(QKeyEvent *event);

    // False when no scan session is set; then, with beep, the error beep.
    bool isScanSessionValid(bool beep);
    // A screenshot of the image area stored at path (a device path); false,
    // after the error message, when the control manager could not.
    bool saveImage(const QString &path);
    // The device path of a file in the save folder of the current patient and
    // system start (made when missing): name alone for a null separator,
    // else the animal id, separator and name. The animal id becomes part of
    // the file's name the way a patient's name becomes a folder's.
    QString getAbsoluteFilePath(const QString &name, const QString &separator);

    // Opens a T on the soft-key bar unless one is already there (null then).
    template <class T>
    T *showDialog(bool capsReset)
    {
        if (ButtonBar::Instance()->AlreadyThere<T>())
            return nullptr;
        T *dialog = new T;
        if (capsReset)
            installKeyCapsReset(dialog);
        dialog->Install(-1);
        return dialog;
    }
    // Letters reach the top handler as capitals until object is destroyed,
    // unless capitals were already on (then nothing changes).
    void installKeyCapsReset(QObject *object);

    void addLabel(const QString &title, WorkflowStatusLabel *label);
    void addLabel(
        const QString &title, QObject *sender, const char *signal, const QString &initial, const QVariant &reference);
    void addLabel(const QString &title, Cfg_Settings::SettingId id, int type, const QVariant &reference);
    // An int label that hides below threshold.
    void addLabel(const QString &title, Cfg_Settings::SettingId id, int threshold);

Q_SIGNALS:
    void enabled(int id);
    void disabled(int id);

protected:
    virtual void activated() { }
    virtual void deactivated() { }
    // Closes the workflow's dialogs that are open, with whatever lies above
    // them: they would start a session of a workflow that is off.
    virtual void closeDialogs() { }
    // Adds this workflow's rows to its panel, from the values they have now;
    // called once, when the panel is made.
    virtual void addSideBarRows() { }

    // Binds key to method of this workflow; a later binding replaces it.
    template <class T>
    void registerKeyCallback(const int &key, bool (T::*method)())
    {
        delete m_keyCallbacks.take(key);
        m_keyCallbacks.insert(key, new KeyMemberCallback<T>(static_cast<T *>(this), method));
    }

private:
    QString m_name;
    bool m_enabled = false;
    int m_id = -1;
    QMap<int, KeyCallback *> m_keyCallbacks;
    // The side bar's page stack holds the panel and may delete it first.
    QPointer<WorkflowWidget> m_sideBarWidget;
    bool m_sideBarMade = false;
    QKeyEvent *m_currentKeyEvent = nullptr;
};
