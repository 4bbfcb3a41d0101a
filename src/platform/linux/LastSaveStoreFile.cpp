/*
 * Keeps a JSON object of service to account to store name in one file. Each query reads the whole
 * file, and each change rewrites it whole, atomically and readable only by its owner.
 */
#include "platform/linux/LastSaveStoreFile.h"

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/PrivateFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kwalletName = QStringLiteral("kwallet");
const QString secretServiceName = QStringLiteral("secretService");

// A missing or unreadable file, or one that is not a JSON object, gives an empty object, so every
// lookup then finds nothing.
QJsonObject contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}
} // namespace

LastSaveStoreFile::LastSaveStoreFile(QString path) : m_path(std::move(path)) {}

std::optional<KeyStore> LastSaveStoreFile::storeOf(const QString &service, const QString &account) const
{
    // A missing entry, or any name but the two known ones, reads as none.
    const QString name = contents(m_path).value(service).toObject().value(account).toString();
    if (name == kwalletName)
        return KeyStore::kwallet;
    if (name == secretServiceName)
        return KeyStore::secretService;
    return std::nullopt;
}

void LastSaveStoreFile::note(const QString &service, const QString &account, std::optional<KeyStore> store)
{
    // Nothing to change: a save to the desktop's own store writes no file.
    if (storeOf(service, account) == store)
        return;
    QJsonObject all = contents(m_path);
    QJsonObject accounts = all.value(service).toObject();
    if (store)
        accounts.insert(account, *store == KeyStore::kwallet ? kwalletName : secretServiceName);
    else
        accounts.remove(account);
    // A service left with no accounts is dropped, so forgetting its last account leaves no empty
    // entry.
    if (accounts.isEmpty())
        all.remove(service);
    else
        all.insert(service, accounts);
    // The folder is made first. If either step fails, the failure is logged and the file keeps its
    // old contents.
    Result<void, Error> written = PrivateFolder::ensure(QFileInfo(m_path).absolutePath());
    if (written)
        written = AtomicFile::write(m_path, QJsonDocument(all).toJson(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!written)
        Log::defaults().error("where the key saved last went was not noted — %1", Log::priv(written.error().description()));
}
