/*
 * Builds the Output Mode section: a two-segment control for the default mode, above two fixed
 * lines explaining each mode. The control and the preferences are kept in step both ways. The
 * control shows the stored mode whenever it changes, and a user activation writes the mode at that
 * index back.
 */
#include "settings/OutputModeSection.h"

#include "app/PreferencesStore.h"
#include "settings/SegmentedControl.h"
#include "settings/SettingsStackedRow.h"
#include "widgets/Palette.h"
#include "widgets/TextLabel.h"
#include "widgets/UiFont.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// One explanation line: the mode name in demibold primary text, followed directly by the rest in
// regular secondary text, held to the left by a trailing stretch.
QWidget *explanationLine(const QString &mode, const QString &rest, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TextLabel(mode, UiFont::system(12, QFont::DemiBold), Palette::textPrimary(), line));
    layout->addWidget(new TextLabel(rest, UiFont::system(12), Palette::textSecondary(), line));
    layout->addStretch();
    return line;
}
} // namespace

OutputModeSection::OutputModeSection(PreferencesStore &preferences, QWidget *parent)
    : SettingsSection(QStringLiteral("Output Mode"), parent)
{
    m_picker = new SegmentedControl({QStringLiteral("Instruct"), QStringLiteral("Explain")});
    m_picker->setAccessibleName(QStringLiteral("Default Mode"));
    m_picker->setObjectName(QStringLiteral("outputModePicker"));
    auto *explanation = new QWidget;
    auto *lines = new QVBoxLayout(explanation);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(3);
    lines->addWidget(explanationLine(QStringLiteral("Instruct"), QStringLiteral(" — tight, imperative steps an AI agent can act on."),
                                     explanation));
    lines->addWidget(explanationLine(QStringLiteral("Explain"), QStringLiteral(" — adds reasoning and context for a human to review."),
                                     explanation));
    addRow(new SettingsStackedRow(QStringLiteral("Default Mode"), m_picker, explanation));

    // The segment index is the mode's position in OutputModes::all(), so the labels must follow
    // that order; a mode missing from the list passes -1.
    auto show = [this, &preferences] { m_picker->setCurrentIndex(int(OutputModes::all().indexOf(preferences.defaultOutputMode()))); };
    show();
    connect(&preferences, &PreferencesStore::defaultOutputModeChanged, this, show);
    // The preferences store is the context object, so the connection ends with it; the lambda
    // captures it by reference.
    connect(m_picker, &SegmentedControl::activated, &preferences,
            [&preferences](int index) { preferences.setDefaultOutputMode(OutputModes::all().at(index)); });
}
