/*
 * Builds immutable error values whose wrapped chain is shared through a pointer to a const Error,
 * so copies are cheap. description and equality both walk the chain recursively.
 */
#include "common/Error.h"

#include <cstring>

Error::Error(QString domain, int code, QString detail)
    : m_domain(std::move(domain)), m_code(code), m_detail(std::move(detail))
{
}

Error::Error(QString domain, int code, QString detail, Error underlying)
    : Error(std::move(domain), code, std::move(detail))
{
    // A null underlying error is not stored, so a wrap of nothing has no chain.
    if (!underlying.isNull())
        m_underlying = std::make_shared<const Error>(std::move(underlying));
}

Error Error::posix(int errnum, QString detail)
{
    // Only an empty detail is replaced by the system's text for the code.
    if (detail.isEmpty())
        detail = QString::fromLocal8Bit(std::strerror(errnum));
    return Error(ErrorDomain::posix, errnum, std::move(detail));
}

Error Error::url(int urlErrorCode, QString detail)
{
    return Error(ErrorDomain::url, urlErrorCode, std::move(detail));
}

Error Error::wrapped(QString domain, int code, QString detail) const
{
    return Error(std::move(domain), code, std::move(detail), *this);
}

QString Error::description() const
{
    // Example: "updateFeed 5: HTTP 404", then any wrapped error in parentheses.
    QString text = QStringLiteral("%1 %2").arg(m_domain).arg(m_code);
    if (!m_detail.isEmpty())
        text += QStringLiteral(": ") + m_detail;
    if (m_underlying)
        text += QStringLiteral(" (") + m_underlying->description() + QLatin1Char(')');
    return text;
}

bool Error::operator==(const Error &other) const
{
    if (m_domain != other.m_domain || m_code != other.m_code || m_detail != other.m_detail)
        return false;
    // Equal only when both chains end at the same depth.
    if (!m_underlying || !other.m_underlying)
        return !m_underlying && !other.m_underlying;
    return *m_underlying == *other.m_underlying;
}
