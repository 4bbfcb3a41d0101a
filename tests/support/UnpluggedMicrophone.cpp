/*
 * The constructor finds the module-remap-source whose arguments name lumko_mic in pactl's module
 * list, keeps those arguments and unloads the module. Only if that worked does the destructor load
 * it again and make it the default source.
 */
#include "support/UnpluggedMicrophone.h"

#include <QProcess>
#include <QStringList>

namespace {
// Succeeds only when pactl exits normally with code 0 within 10 s; output is read either way.
bool pactl(const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    const bool ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return ok;
}
} // namespace

UnpluggedMicrophone::UnpluggedMicrophone()
{
    QString modules;
    if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, &modules))
        return;
    QString module;
    for (const QString &line : modules.split(u'\n')) {
        // Each line of the short list holds the index, the module name and its arguments,
        // separated by tabs; the last match found is kept.
        const QStringList fields = line.split(u'\t');
        if (fields.size() >= 3 && fields[1] == QLatin1String("module-remap-source")
            && fields[2].contains(QLatin1String("source_name=lumko_mic"))) {
            module = fields[0];
            m_arguments = fields[2];
        }
    }
    m_unplugged = !module.isEmpty() && pactl({QStringLiteral("unload-module"), module});
}

UnpluggedMicrophone::~UnpluggedMicrophone()
{
    if (!m_unplugged)
        return;
    // splitCommand splits the saved argument string back into separate pactl arguments, honouring
    // quotes.
    pactl(QStringList{QStringLiteral("load-module"), QStringLiteral("module-remap-source")} + QProcess::splitCommand(m_arguments));
    pactl({QStringLiteral("set-default-source"), QStringLiteral("lumko_mic")});
}
