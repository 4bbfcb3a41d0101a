#pragma once

#include <QString>

// A question asked before a change that cannot be undone: the confirming button comes first (the
// default), then "Cancel".
struct ConfirmationRequest
{
    QString message;
    QString informativeText;
    QString confirmTitle;
};
