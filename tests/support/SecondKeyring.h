#pragma once

#include <QByteArray>
#include <QString>

// A second keyring (collection) beside the headless desktop's login keyring, as a user who made
// one, or whose older desktop left one, has: created unlocked, deleted with its items when this
// ends. Main thread; the desktop's session bus.
class SecondKeyring
{
public:
    SecondKeyring();
    ~SecondKeyring();
    SecondKeyring(const SecondKeyring &) = delete;
    SecondKeyring &operator=(const SecondKeyring &) = delete;

    // Empty when the keyring could not be created.
    const QString &path() const { return m_path; }
    // Files `secret` there exactly as Lumko files its key under (service, account); true once filed.
    bool fileKey(const QString &service, const QString &account, const QByteArray &secret) const;
    void lock() const;
    bool unlock() const;

private:
    QString m_path;
};
