#pragma once

#include "platform/LoginItemService.h"

#include <QString>

// Login start through XDG autostart: "$XDG_CONFIG_HOME/autostart/lumko.desktop" (the folder is
// looked up at every call). Enabled means that file exists and is not marked Hidden=true.
// Registering writes our entry (atomically) running the given executable; unregistering removes
// the file.
class XdgAutostartLoginItem final : public LoginItemService
{
public:
    // Empty: this process's executable, named by its installed path when it runs from there.
    explicit XdgAutostartLoginItem(QString executablePath = {});

    static QString entryPath();
    // The program the entry starts: `installed` when the running program is that file (reached
    // through whatever links), so the entry keeps naming the installed path; else `running`.
    static QString programPath(const QString &running, const QString &installed);
    // The desktop entry written for an executable, or an error when its path cannot be written
    // into an Exec line (control characters).
    static Result<QByteArray, Error> entryContents(const QString &executablePath);

    bool isEnabled() const override;
    Result<void, Error> registerApp() override;
    Result<void, Error> unregisterApp() override;

private:
    QString m_executablePath;
};
