/*
 * Decodes the bytes once as UTF-8 and reports whether the decoder met any invalid sequence.
 */
#include "platform/linux/SecretText.h"

#include <QStringDecoder>

bool SecretText::isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}
