#pragma once

#include "platform/ScreenLayout.h"

// The screens as Qt lays them out. Without a QGuiApplication there is no screen (ratio 1).
class QtScreenLayout final : public ScreenLayout
{
public:
    std::vector<Screen> screens() const override;
    std::optional<Screen> screenUnderPointer() const override;
    double devicePixelRatio() const override;
};
