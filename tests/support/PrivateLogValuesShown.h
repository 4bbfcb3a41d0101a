#pragma once

#include "common/LogStore.h"

// While it lives, log lines carry their private values, as LUMKO_LOG_PRIVATE=1 has them: for a
// test that checks what a line says beyond its redacted form.
class PrivateLogValuesShown
{
public:
    PrivateLogValuesShown() { LogStore::instance().setShowsPrivateValuesForTesting(true); }
    ~PrivateLogValuesShown() { LogStore::instance().setShowsPrivateValuesForTesting(false); }
    PrivateLogValuesShown(const PrivateLogValuesShown &) = delete;
    PrivateLogValuesShown &operator=(const PrivateLogValuesShown &) = delete;
};
