#include "platform/linux/LibsecretConnection.h"

#include <libsecret/secret.h>

void LibsecretConnection::drop()
{
    secret_service_disconnect();
}
