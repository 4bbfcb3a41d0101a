#pragma once

#include "common/Error.h"
#include "common/Result.h"

// The system's record of whether the application starts when the user logs in. The record is the
// only state: nothing else remembers the user's wish. Main thread; calls are synchronous.
class LoginItemService
{
public:
    virtual ~LoginItemService() = default;

    // True exactly when the system will start the application at login.
    virtual bool isEnabled() const = 0;
    virtual Result<void, Error> registerApp() = 0;
    // Succeeds when there is nothing to unregister.
    virtual Result<void, Error> unregisterApp() = 0;
};
