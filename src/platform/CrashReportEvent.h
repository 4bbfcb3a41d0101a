#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

// The values the crash-report client sends: events with their exceptions, breadcrumbs and
// loaded-module list. Hooks may change or drop each one before it is recorded or sent.

struct CrashBreadcrumb
{
    QDateTime timestamp;
    QString category;
    QString level; // "info" or "warning"
    QString message;
    QString type = QStringLiteral("default");
    QVariantMap data;

    QJsonObject toJson() const;
    static CrashBreadcrumb fromJson(const QJsonObject &object);
};

struct CrashException
{
    QString type;  // what failed, e.g. "SIGSEGV" or "TranscriptionError.server"
    QString value; // why
    QString mechanism = QStringLiteral("generic");
    bool handled = true;
};

struct CrashDebugImage
{
    QString codeFile;
    quint64 imageAddress = 0;
};

struct CrashEvent
{
    QString eventID; // 32 lower-case hex digits
    QDateTime timestamp;
    QString level = QStringLiteral("error"); // "error" or "fatal"
    QString release;
    QString environment;
    std::optional<QString> message;
    QList<CrashException> exceptions;
    QMap<QString, QString> tags;
    QVariantMap extra;
    std::optional<QVariantMap> user;
    QList<CrashBreadcrumb> breadcrumbs;
    QList<CrashDebugImage> debugImages;
    QList<quint64> stackFrames; // instruction addresses of the crashed thread, innermost first
    QVariantMap contexts;

    static QString emptyID() { return QString(32, QLatin1Char('0')); }
    static QString newID();

    QJsonObject toJson() const;
    static CrashEvent fromJson(const QJsonObject &object);
};
