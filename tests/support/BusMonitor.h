#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

typedef struct _GDBusConnection GDBusConnection;

// Watches the session bus as a monitor (org.freedesktop.DBus.Monitoring) on a connection of its
// own: every message that matches one of `rules` (D-Bus match rules), in the order the bus passes
// them on. Main thread.
class BusMonitor
{
public:
    explicit BusMonitor(const QStringList &rules);
    ~BusMonitor();
    BusMonitor(const BusMonitor &) = delete;
    BusMonitor &operator=(const BusMonitor &) = delete;

    bool isMonitoring() const { return m_connection != nullptr; }
    // "<destination> <interface>.<member>[ <first argument, when a string>]" for a call, "signal
    // <path> <interface>.<member>" for a signal: each message seen so far.
    QStringList messages() const;

    // Lets what this process began on its shared GLib bus connection (the one libsecret uses) reach
    // the bus: a few round trips to the bus on that connection, each awaited on the main thread's
    // event loop, then a signal on `path` that this monitor must see. True once it did: each
    // message sent before it on that connection is in messages() then.
    bool settle(const QString &path);

private:
    static GDBusConnection *connect(const QStringList &rules, BusMonitor *self);

    mutable QMutex m_mutex;
    QStringList m_messages;
    unsigned m_filter = 0; // set as the connection is made
    GDBusConnection *m_connection = nullptr;
};
