#pragma once

#include "platform/KeyStore.h"

#include <QString>

#include <optional>

// Where the key saved last went, for an item whose last save went to a store that is not the
// desktop's own (which did not run then): a small file in Lumko's config folder, read and written
// at each call, holding store names by service and account and nothing secret. Main thread only.
class LastSaveStoreFile
{
public:
    explicit LastSaveStoreFile(QString path);

    // The store noted for the item; none when none is, or the file can't be read.
    std::optional<KeyStore> storeOf(const QString &service, const QString &account) const;
    // Notes `store` for the item; none forgets it. A file that can't be written is logged: the
    // key itself is stored all the same.
    void note(const QString &service, const QString &account, std::optional<KeyStore> store);

private:
    QString m_path;
};
