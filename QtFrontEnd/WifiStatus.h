#pragma once

#include <QPushButton>

// The WiFi button of the side bar: a grey wedge while WiFi is off, else a fan
// of three arcs and a dot, white up to the signal strength while connected.
// A click opens the WiFi dialog, a second click closes it.
class WifiStatus : public QPushButton
{
    Q_OBJECT

public:
    // The single button; the first call makes it with parent.
    static WifiStatus *Instance(QWidget *parent = nullptr);
    ~WifiStatus() override;

    bool wifiEnabled() const { return m_enabled; }
    bool wifiConnected() const { return m_connected; }
    int signalStrength() const { return m_signalStrength; }
    // How many of the three arcs are white (0 while disconnected).
    int litArcs() const;

public Q_SLOTS:
    void setConnected(QString value);
    void setEnabled(QString value);
    void setSignalStrength(int strength);
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit WifiStatus(QWidget *parent);
    bool arcLit(int arc) const;

    static WifiStatus *s_instance;
    bool m_enabled = false;
    bool m_connected = false;
    int m_signalStrength = 0;
};
