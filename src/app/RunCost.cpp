/*
 * Estimates one run's cost from the list prices in RunCost.h and writes three public log lines
 * under the cost category: audio, generation and total.
 */
#include "app/RunCost.h"

#include "common/Log.h"

#include <cmath>

void RunCost::log(double durationSeconds, qint64 inputTokens, qint64 outputTokens, const QString &model)
{
    const double seconds = durationSeconds;
    // A non-finite or non-positive duration gives zero audio cost. For example, 90 s is 1.5 min ×
    // 0.006, which is $0.0090.
    const double audio = (std::isfinite(seconds) && seconds > 0) ? seconds / 60.0 * audioPricePerMinute : 0.0;
    // For example, 1,000 input tokens cost 0.0025 and 200 output tokens cost 0.0020, which gives
    // $0.0045.
    const double tokens = double(outputTokens) / 1'000'000.0 * outputPricePerMillionTokens
        + double(inputTokens) / 1'000'000.0 * inputPricePerMillionTokens;
    const double total = tokens + audio;
    const auto money = [](double amount) { return QString::asprintf("$%.4f", amount); };

    // The raw duration is printed even when it was not used for pricing, such as NaN or a negative
    // value.
    Log::cost().info("whisper-1: audio=%1 → %2", Log::pub(QString::asprintf("%.1fs", seconds)), Log::pub(money(audio)));
    Log::cost().info("%1: in=%2 out=%3 → %4", Log::pub(model), Log::pub(inputTokens), Log::pub(outputTokens),
                     Log::pub(money(tokens)));
    Log::cost().info("total: %1", Log::pub(money(total)));
}
