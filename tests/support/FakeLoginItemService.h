#pragma once

#include "platform/LoginItemService.h"

#include <optional>

// A login-item record in memory. `approvalRequired` makes registering succeed while the record
// stays off; a set failure makes the next calls fail without changing anything.
class FakeLoginItemService final : public LoginItemService
{
public:
    bool enabled = false;
    bool approvalRequired = false;
    std::optional<Error> registerFailure;
    std::optional<Error> unregisterFailure;

    bool isEnabled() const override { return enabled; }
    Result<void, Error> registerApp() override
    {
        if (registerFailure)
            return fail(*registerFailure);
        enabled = !approvalRequired;
        return {};
    }
    Result<void, Error> unregisterApp() override
    {
        if (unregisterFailure)
            return fail(*unregisterFailure);
        enabled = false;
        return {};
    }
};
