#pragma once

#include <QByteArray>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusMessage>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtDBus/QDBusConnection>

// A stand-in for KWallet's daemon of a Plasma 5 session: org.kde.kwalletd5 at /modules/kwalletd5,
// interface org.kde.KWallet, on a bus connection of its own (calls from this process reach it
// through the bus, as from another program). It has one wallet, "kdewallet", which it names as
// the network wallet, and answers as KWallet does (a handle per open, 0 for a write or removal
// made, -1 for an unknown handle, -3 for removing a missing entry; whether a folder or an entry is
// missing without an open wallet) unless its mode says otherwise.
// Every call it gets is listed. Main thread only.
class KWalletStandIn : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWallet")
public:
    enum class Mode {
        normal,
        openRefused,   // open answers -1 (the user dismissed the unlock)
        openFailing,   // open answers an error
        writeRefused,  // writePassword answers -1 and stores nothing
        writeFailing,  // writePassword answers an error and stores nothing
        removeRefused, // removeEntry answers -1 and removes nothing
        removeFailing, // removeEntry answers an error and removes nothing
        readFailing,   // entryType, readPassword, folderDoesNotExist and keyDoesNotExist answer an error
        hung,          // answers nothing until answerHeldCalls()
        openHeld,      // answers open only at answerHeldCalls() (a user slow over the unlock prompt)
    };
    static inline const QString walletName = QStringLiteral("kdewallet");

    KWalletStandIn();
    ~KWalletStandIn() override;

    // Takes KWallet's name on the session bus; false when it could not.
    bool start();
    void setMode(Mode mode) { m_mode = mode; }

    // Passwords by "folder/entry".
    QMap<QString, QString> passwords;
    // "method" for each call, "open <wallet>" for an open.
    const QStringList &calls() const { return m_calls; }
    // Handles opened and not closed.
    qsizetype openHandles() const { return m_handles.size(); }
    // Leaves the hung mode and answers the calls it held; a held open opens the wallet.
    void answerHeldCalls();

public slots:
    QString networkWallet();
    int open(const QString &wallet, qlonglong wId, const QString &appid);
    int close(int handle, bool force, const QString &appid);
    int entryType(int handle, const QString &folder, const QString &key, const QString &appid);
    bool hasEntry(int handle, const QString &folder, const QString &key, const QString &appid);
    bool folderDoesNotExist(const QString &wallet, const QString &folder);
    bool keyDoesNotExist(const QString &wallet, const QString &folder, const QString &key);
    QString readPassword(int handle, const QString &folder, const QString &key, const QString &appid);
    int writePassword(int handle, const QString &folder, const QString &key, const QString &value, const QString &appid);
    int removeEntry(int handle, const QString &folder, const QString &key, const QString &appid);

private:
    // Notes the call; false when it is held or answered with an error instead.
    bool take(const QString &call, Mode failing = Mode::normal);

    QDBusConnection m_bus;
    Mode m_mode = Mode::normal;
    QStringList m_calls;
    QSet<int> m_handles;
    int m_lastHandle = 0;
    QList<QDBusMessage> m_held;
};
