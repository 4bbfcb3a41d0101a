#include "status/MenuBarPanelView.h"

#include "app/AppState.h"
#include "status/CheckForUpdatesView.h"
#include "status/ContinuousRoundedRect.h"
#include "status/MenuBarPanelHeader.h"
#include "status/MenuRow.h"
#include "status/Palette.h"
#include "status/PanelDivider.h"
#include "status/PasteLastPromptRow.h"
#include "status/RecordingRowModel.h"

#include <QPainter>
#include <QVBoxLayout>

MenuBarPanelView::MenuBarPanelView(AppState &appState, RecentPromptStore &recentPrompts, UpdaterViewModel &updater,
                                   Actions actions, bool highlightRecentPrompts, QWidget *parent)
    : QWidget(parent), m_appState(appState), m_actions(std::move(actions)),
      m_recordingHotKeyHint(RecordingRowModel::hotkeyHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, kVerticalPadding, 0, kVerticalPadding);
    column->setSpacing(0);

    column->addWidget(new MenuBarPanelHeader(this));
    column->addWidget(new PanelDivider(this));
    addRow(openLumkoLabel, RowTrailing::none());
    m_updateRow = new CheckForUpdatesView(updater, this);
    column->addWidget(m_updateRow);
    column->addWidget(new PanelDivider(this));
    m_pasteRow = new PasteLastPromptRow(recentPrompts, this);
    column->addWidget(m_pasteRow);
    addRow(recentPromptsLabel, RowTrailing::submenu(), highlightRecentPrompts);
    column->addWidget(new PanelDivider(this));
    m_recordingRow = addRow(QString(), RowTrailing::none());
    connect(m_recordingRow, &QAbstractButton::clicked, this, &MenuBarPanelView::recordingRowClicked);
    addRow(microphoneLabel, RowTrailing::submenu());
    addRow(hotkeyLabel, RowTrailing::none());
    column->addWidget(new PanelDivider(this));
    addRow(helpCenterLabel, RowTrailing::none());
    addRow(sendFeedbackLabel, RowTrailing::none());
    column->addWidget(new PanelDivider(this));
    connect(addRow(preferencesLabel, RowTrailing::hotkey(preferencesHint)), &QAbstractButton::clicked, this,
            &MenuBarPanelView::openSettings);
    connect(addRow(quitLabel, RowTrailing::hotkey(quitHint)), &QAbstractButton::clicked, this, &MenuBarPanelView::quit);

    connect(&m_appState, &AppState::stateChanged, this, &MenuBarPanelView::refreshRecordingRow);
    refreshRecordingRow();
    adjustSize();
}

MenuRow *MenuBarPanelView::addRow(const QString &label, const RowTrailing &trailing, bool forceSelected)
{
    auto *row = new MenuRow(label, trailing, forceSelected, false, this);
    layout()->addWidget(row);
    return row;
}

MenuRow *MenuBarPanelView::row(const QString &label) const
{
    for (MenuRow *candidate : findChildren<MenuRow *>()) {
        if (candidate->label() == label)
            return candidate;
    }
    return nullptr;
}

void MenuBarPanelView::setRecordingHotKeyHint(const std::optional<QString> &hint)
{
    m_recordingHotKeyHint = hint;
    refreshRecordingRow();
}

void MenuBarPanelView::refreshRecordingRow()
{
    const RecordingRowModel model = RecordingRowModel::forState(m_appState.state(), m_recordingHotKeyHint);
    m_recordingRow->setLabel(model.label);
    m_recordingRow->setTrailing(model.trailing);
    m_recordingRow->setDisabled(model.isDisabled);
}

void MenuBarPanelView::recordingRowClicked()
{
    switch (RecordingRowModel::forState(m_appState.state()).action) {
    case RecordingRowModel::Action::stop:
        m_appState.stop();
        break;
    case RecordingRowModel::Action::start:
        // A finished or failed run is put away first, as the hot key does; otherwise the start
        // would be ignored and the row would seem dead.
        if (m_appState.state().kind() != RecordingState::Kind::idle)
            m_appState.dismiss();
        m_appState.startRecording(std::nullopt, QString());
        break;
    case RecordingRowModel::Action::none:
        return;
    }
    // The panel is a popup holding the pointer: left open, it would sit in the recorded display
    // and swallow the next click elsewhere (the pill's Stop) just to close itself.
    closeMenuBarPanel();
}

void MenuBarPanelView::openSettings()
{
    if (m_actions.openSettings)
        m_actions.openSettings();
    closeMenuBarPanel();
}

void MenuBarPanelView::quit()
{
    if (m_actions.quit)
        m_actions.quit();
}

void MenuBarPanelView::closeMenuBarPanel()
{
    window()->hide();
}

void MenuBarPanelView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = ContinuousRoundedRect::path(frame, kCornerRadius);
    painter.fillPath(shape, Palette::windowBackground());
    painter.setPen(QPen(Palette::hairline(), 1.0));
    painter.drawPath(shape);
}
