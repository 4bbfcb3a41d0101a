#include "status/DarkAppearance.h"

#include "widgets/DarkStyle.h"
#include "widgets/Palette.h"

#include <QApplication>
#include <QToolTip>

namespace DarkAppearance {
namespace {
// Opaque tones: some styles draw these roles without blending.
QColor over(const QColor &base, qreal whiteOpacity) { return Palette::mix(base, Palette::white(), whiteOpacity); }
} // namespace

QPalette palette()
{
    QPalette p;
    const QColor window = Palette::windowBackground();
    const QColor raised = Palette::raisedBackground();
    const QColor text = over(window, 0.95);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor ink = disabled ? over(window, 0.35) : text;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, ink);
        p.setColor(group, QPalette::Base, Palette::surface());
        p.setColor(group, QPalette::AlternateBase, raised);
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::PlaceholderText, over(window, 0.35));
        p.setColor(group, QPalette::Button, raised);
        p.setColor(group, QPalette::ButtonText, ink);
        p.setColor(group, QPalette::BrightText, Palette::white());
        p.setColor(group, QPalette::ToolTipBase, raised);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Highlight, disabled ? over(window, 0.16) : Palette::accent());
        p.setColor(group, QPalette::HighlightedText, Palette::white());
        p.setColor(group, QPalette::Link, Palette::accent());
        // The bevel tones of the style's frames and scroll bars.
        p.setColor(group, QPalette::Light, over(window, 0.16));
        p.setColor(group, QPalette::Midlight, over(window, 0.12));
        p.setColor(group, QPalette::Mid, over(window, 0.08));
        p.setColor(group, QPalette::Dark, Palette::ink());
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    return p;
}

void apply()
{
    // Fusion draws every stock control from the palette alone (no desktop theme can turn a list
    // or a dialog light again); scroll bars, splitters and separators are drawn our way.
    QApplication::setStyle(new DarkStyle);
    const QPalette dark = palette();
    QApplication::setPalette(dark);
    QToolTip::setPalette(dark);
}
} // namespace DarkAppearance
