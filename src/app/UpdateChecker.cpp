/*
 * Fetches the update feed with one GET at a time and turns the reply into an UpdateCheckResult.
 * checkForUpdates builds the request, keeps the reply in m_reply and wires handlers that vet
 * redirects, abort oversize downloads and send finished to onFinished. onFinished asks resultOf
 * for the verdict, forgets the reply and lets finish emit the signals. The two abort flags are the
 * state shared between the handlers and resultOf: reset at each start, read before the reply's own
 * error.
 */
#include "app/UpdateChecker.h"

#include "app/UpdateFeed.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVersionNumber>

namespace {
// Applied per request through setTransferTimeout; when it fires, the reply is aborted.
constexpr int transferTimeoutMs = 30000;

int urlErrorCode(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return int(UrlErrorCode::cannotConnectToHost);
    case QNetworkReply::HostNotFoundError:
        return int(UrlErrorCode::cannotFindHost);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer timeout aborts the reply
        return int(UrlErrorCode::timedOut);
    case QNetworkReply::RemoteHostClosedError:
        return int(UrlErrorCode::networkConnectionLost);
    case QNetworkReply::SslHandshakeFailedError:
        return int(UrlErrorCode::secureConnectionFailed);
    case QNetworkReply::ProtocolUnknownError:
        return int(UrlErrorCode::unsupportedURL);
    case QNetworkReply::TooManyRedirectsError:
        return int(UrlErrorCode::httpTooManyRedirects);
    default:
        return int(UrlErrorCode::unknown);
    }
}

// Any failed result carries only the error; latestVersion and pageUrl stay empty.
UpdateCheckResult failure(Error error)
{
    UpdateCheckResult result;
    result.kind = UpdateCheckResult::Kind::failed;
    result.error = std::move(error);
    return result;
}
} // namespace

// An unacceptable URL is stored as an empty QUrl, so hasFeed stays false for the checker's life; a
// null manager is replaced by one parented to this.
UpdateChecker::UpdateChecker(const QUrl &feedUrl, const QString &currentVersion, QNetworkAccessManager *network,
                             QObject *parent)
    : QObject(parent), m_feedUrl(isAcceptableFeedUrl(feedUrl) ? feedUrl : QUrl()), m_currentVersion(currentVersion),
      m_network(network ? network : new QNetworkAccessManager(this))
{
}

UpdateChecker::~UpdateChecker()
{
    if (m_reply) {
        // Disconnected first, so the finished signal the abort may emit never reaches onFinished
        // during destruction.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

bool UpdateChecker::isAcceptableFeedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    return url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback();
}

void UpdateChecker::checkForUpdates()
{
    if (!canCheckForUpdates())
        return;
    QNetworkRequest request(m_feedUrl);
    // Each redirect then waits for redirectAllowed, which only the redirected handler below emits.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Bypasses the cache so a stale copy of the feed is never reported as current.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(transferTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Lumko/%1").arg(m_currentVersion));

    // Reset per check because resultOf reads them for this reply only.
    m_abortedAsTooLarge = false;
    m_abortedAsInsecure = false;
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    // Redirects are followed only to another acceptable feed URL (never https to plain http).
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &target) {
        if (isAcceptableFeedUrl(target) && !(m_feedUrl.scheme() == QLatin1String("https")
                                              && target.scheme() != QLatin1String("https"))) {
            emit reply->redirectAllowed();
            return;
        }
        m_abortedAsInsecure = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        // The flag makes the abort happen once although progress keeps arriving.
        if (received > UpdateFeed::maxSize && !m_abortedAsTooLarge) {
            m_abortedAsTooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &UpdateChecker::onFinished);
    // m_reply is set by now, so canCheckForUpdates already answers false.
    emit canCheckForUpdatesChanged(false);
}

void UpdateChecker::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    const UpdateCheckResult result = resultOf(reply);
    // Cleared before finish, so canCheckForUpdates is true when the signals arrive and a slot may
    // start a new check.
    m_reply = nullptr;
    reply->deleteLater();
    finish(result);
}

UpdateCheckResult UpdateChecker::resultOf(QNetworkReply *reply) const
{
    // Checked before the reply's error because these aborts also report OperationCanceledError,
    // which would otherwise read as a timeout.
    if (m_abortedAsInsecure)
        return failure(Error(UpdateFeed::errorDomain, UpdateFeed::insecureRedirect,
                             QStringLiteral("redirect to an unacceptable URL refused")));
    if (m_abortedAsTooLarge)
        return failure(Error(UpdateFeed::errorDomain, UpdateFeed::tooLarge, QStringLiteral("feed too large")));

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer arrived; an error with a status, such as 404, falls through to
    // the status check as "HTTP 404".
    if (reply->error() != QNetworkReply::NoError && status == 0)
        return failure(Error::url(urlErrorCode(reply->error()), reply->errorString()));
    if (status != 200)
        return failure(Error(UpdateFeed::errorDomain, UpdateFeed::badStatus, QStringLiteral("HTTP %1").arg(status)));

    // Reading one byte past the limit lets parse report an oversize body as tooLarge.
    Result<UpdateFeed, Error> feed = UpdateFeed::parse(reply->read(UpdateFeed::maxSize + 1));
    if (!feed)
        return failure(feed.error());

    UpdateCheckResult result;
    result.latestVersion = feed->versionText;
    // Parsing reads only the leading numbers, so "1.10" against "1.9.2" compares 10 with 9 and
    // finds an update.
    const QVersionNumber current = QVersionNumber::fromString(m_currentVersion);
    // Trailing zeros do not count: "1.4" is "1.4.0".
    if (QVersionNumber::compare(feed->version.normalized(), current.normalized()) > 0) {
        result.kind = UpdateCheckResult::Kind::updateAvailable;
        result.pageUrl = feed->pageUrl;
    } else {
        result.kind = UpdateCheckResult::Kind::upToDate;
    }
    return result;
}

void UpdateChecker::finish(const UpdateCheckResult &result)
{
    // Emitted before the result, so a dialog reacting to checkFinished already sees checks
    // allowed.
    emit canCheckForUpdatesChanged(true);
    emit checkFinished(result);
}
