#pragma once

#include <QString>

// The fixed instructions sent as the system message of every prompt generation.
namespace SystemPrompt {
QString text();
}
