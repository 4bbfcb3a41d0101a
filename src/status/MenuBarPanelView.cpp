/*
 * Builds the tray panel as one scrolling column of rows and routes pointer, keyboard and
 * application state into it. Each row goes into m_rows in top-to-bottom order, and its index there
 * is shared by the hover handler, the arrow keys and setHighlight, so the highlight is a single
 * optional index into that list. Key presses become PanelKeyboard commands, and runCommand turns
 * them into the same clicks and calls the pointer makes. The recording row is recomputed from
 * AppState on every stateChanged and on each new hint. The microphone submenu is made on first use
 * and holds a device watch only while it is shown.
 */
#include "status/MenuBarPanelView.h"

#include "app/AppState.h"
#include "status/CheckForUpdatesView.h"
#include "status/MenuBarPanelHeader.h"
#include "status/MenuRow.h"
#include "status/PanelDivider.h"
#include "status/PanelPlacement.h"
#include "status/PanelSurface.h"
#include "status/PasteLastPromptRow.h"
#include "status/RecordingRowModel.h"
#include "status/WindowShape.h"
#include "widgets/PageScrollArea.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

MenuBarPanelView::MenuBarPanelView(AppState &appState, RecentPromptStore &recentPrompts, UpdaterViewModel &updater,
                                   Actions actions, bool highlightRecentPrompts, QWidget *parent,
                                   const DesktopCompositing *compositing)
    : QWidget(parent), m_appState(appState), m_actions(std::move(actions)),
      m_recordingHotKeyHint(RecordingRowModel::hotkeyHint),
      m_recordingHotKey(KeyChord::fromString(RecordingRowModel::hotkeyHint)),
      m_shape(new WindowShape(*this, [this] { return PanelSurface::outline(rect()); },
                              compositing))
{
    // The corners outside the rounded outline that PanelSurface paints must stay see-through, so
    // the widget paints no opaque ground of its own.
    setAttribute(Qt::WA_TranslucentBackground);
    // sizeHint also returns kWidth, so only the height ever varies.
    setFixedWidth(kWidth);
    auto *frame = new QVBoxLayout(this);
    // The padding sits outside the scroll area, which is why sizeHint adds it twice to the rows'
    // height.
    frame->setContentsMargins(0, PanelSurface::kVerticalPadding, 0, PanelSurface::kVerticalPadding);
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The rows scroll where the screen is lower than the panel.
    m_scroll = new PageScrollArea(rows, this);
    frame->addWidget(m_scroll);

    // The header and dividers go straight into the column and not into m_rows, so the keyboard
    // never lands on them; addRow appends to this same layout, so the call order here is the
    // visual order.
    column->addWidget(new MenuBarPanelHeader(this));
    column->addWidget(new PanelDivider(this));
    connect(addRow(openLumkoLabel, RowTrailing::none()), &QAbstractButton::clicked, this, &MenuBarPanelView::openSettings);
    m_updateRow = new CheckForUpdatesView(updater, this);
    addPanelRow(m_updateRow);
    column->addWidget(new PanelDivider(this));
    m_pasteRow = new PasteLastPromptRow(recentPrompts, this);
    addPanelRow(m_pasteRow);
    // Once copied, the panel closes as the other rows close it: that is how the user sees it worked.
    connect(m_pasteRow, &PasteLastPromptRow::copied, this, &MenuBarPanelView::closeMenuBarPanel);
    // With highlightRecentPrompts the row is force-selected and shows the accent highlight even
    // without hover.
    connect(addRow(recentPromptsLabel, RowTrailing::submenu(), highlightRecentPrompts), &QAbstractButton::clicked, this,
            [this] { runAndClose(m_actions.openRecentPrompts); });
    column->addWidget(new PanelDivider(this));
    // Created with an empty label; refreshRecordingRow fills in the label, accessory and greyed
    // state below.
    m_recordingRow = addRow(QString(), RowTrailing::none());
    connect(m_recordingRow, &QAbstractButton::clicked, this, &MenuBarPanelView::recordingRowClicked);
    m_microphoneRow = addRow(microphoneLabel, RowTrailing::submenu());
    connect(m_microphoneRow, &QAbstractButton::clicked, this, &MenuBarPanelView::openMicrophoneMenu);
    connect(addRow(hotkeyLabel, RowTrailing::none()), &QAbstractButton::clicked, this,
            [this] { runAndClose(m_actions.openHotkeySetting); });
    column->addWidget(new PanelDivider(this));
    connect(addRow(helpCenterLabel, RowTrailing::none()), &QAbstractButton::clicked, this,
            [this] { runAndClose(m_actions.openHelpCenter); });
    connect(addRow(sendFeedbackLabel, RowTrailing::none()), &QAbstractButton::clicked, this,
            [this] { runAndClose(m_actions.sendFeedback); });
    column->addWidget(new PanelDivider(this));
    connect(addRow(preferencesLabel, RowTrailing::hotkey(preferencesHint)), &QAbstractButton::clicked, this,
            &MenuBarPanelView::openSettings);
    connect(addRow(quitLabel, RowTrailing::hotkey(quitHint)), &QAbstractButton::clicked, this, &MenuBarPanelView::quit);

    connect(&m_appState, &AppState::stateChanged, this, &MenuBarPanelView::refreshRecordingRow);
    // Needed once by hand, since stateChanged only reports later changes.
    refreshRecordingRow();
    // Called after every row is added, so the size counts all of them.
    adjustSize();
}

QSize MenuBarPanelView::sizeHint() const
{
    // For example, rows asking for 400 px with a padding of p give a hint of kWidth by 400 + 2p.
    return {kWidth, m_scroll->widget()->sizeHint().height() + 2 * PanelSurface::kVerticalPadding};
}

MenuRow *MenuBarPanelView::addRow(const QString &label, const RowTrailing &trailing, bool forceSelected)
{
    auto *row = new MenuRow(label, trailing, forceSelected, false, this);
    addPanelRow(row);
    return row;
}

void MenuBarPanelView::addPanelRow(PanelRow *row)
{
    m_scroll->widget()->layout()->addWidget(row);
    // Taken before the append, so it equals the row's position in m_rows; rows are never removed
    // here, so it stays valid.
    const int index = int(m_rows.size());
    m_rows.append(row);
    // One highlight: the pointer takes it to its row, and leaving the row takes it away.
    connect(row, &PanelRow::pointerHoverChanged, this, [this, index](bool hovered) {
        // A leave clears the highlight only if it is still on this row, so a row the keyboard has
        // moved to is not cleared by another row's leave.
        if (hovered)
            setHighlight(index);
        else if (m_highlight == index)
            setHighlight(std::nullopt);
    });
}

PanelRow *MenuBarPanelView::highlightedRow() const
{
    return m_highlight ? m_rows[*m_highlight] : nullptr;
}

void MenuBarPanelView::setHighlight(std::optional<int> index)
{
    m_highlight = index;
    // A nullopt index equals no i, so every row is unhovered; otherwise exactly one row shows the
    // hover look.
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setHovered(index == i);
}

void MenuBarPanelView::keyPressEvent(QKeyEvent *event)
{
    // The recording chord is passed in so that pressing it maps to the recordingRow command; it is
    // nullopt when no hint is set.
    const PanelKeyboard::Command command =
        PanelKeyboard::commandFor(Qt::Key(event->key()), event->modifiers(), m_recordingHotKey);
    if (command == PanelKeyboard::Command::none) {
        // Keys the panel does not use go to the default handling.
        QWidget::keyPressEvent(event);
        return;
    }
    runCommand(command);
}

void MenuBarPanelView::runCommand(PanelKeyboard::Command command)
{
    using Command = PanelKeyboard::Command;
    switch (command) {
    case Command::previousRow:
    case Command::nextRow: {
        // Built in m_rows order, so the index PanelKeyboard::move returns addresses the same row.
        QList<bool> enabled;
        for (const PanelRow *row : std::as_const(m_rows))
            enabled.append(row->isEnabled());
        setHighlight(PanelKeyboard::move(enabled, m_highlight, command == Command::nextRow));
        if (PanelRow *row = highlightedRow())
            m_scroll->ensureWidgetVisible(row, 0, 0);
        break;
    }
    case Command::runRow:
        if (PanelRow *row = highlightedRow(); row && row->isEnabled())
            row->click();
        break;
    case Command::openSubmenu:
        // Only the microphone row opens a submenu from the keyboard; on any other row the command
        // does nothing.
        if (highlightedRow() == m_microphoneRow)
            openMicrophoneMenu();
        break;
    case Command::close: closeMenuBarPanel(); break;
    case Command::quit: quit(); break;
    // The row's copied signal, connected in the constructor, is what closes the panel here.
    case Command::pasteLastPrompt: m_pasteRow->pasteLastPrompt(); break;
    case Command::openSettings: openSettings(); break;
    case Command::recordingRow:
        // As a click: nothing while the row is greyed (processing).
        if (m_recordingRow->isEnabled())
            m_recordingRow->click();
        break;
    case Command::none: break;
    }
}

void MenuBarPanelView::hideEvent(QHideEvent *event)
{
    // Opened again, the panel starts with no highlight, at its top: the header with the state shows.
    setHighlight(std::nullopt);
    m_scroll->verticalScrollBar()->setValue(0);
    QWidget::hideEvent(event);
}

void MenuBarPanelView::openMicrophoneMenu()
{
    // Without a microphone list the submenu is never made.
    if (!m_actions.microphones)
        return;
    if (!m_microphoneMenu) {
        m_microphoneMenu = new MicrophoneMenu(m_shape->compositing(), this);
        connect(m_microphoneMenu, &MicrophoneMenu::chosen, this, &MenuBarPanelView::pickMicrophone);
        // Dropping the watch when the menu hides stops the change callbacks until it is opened
        // again.
        connect(m_microphoneMenu, &QMenu::aboutToHide, this, [this] { m_microphoneWatch.reset(); });
    }
    // Watched before it is listed, so no change falls between the two.
    if (m_actions.watchMicrophones && !m_microphoneWatch) {
        m_microphoneWatch = m_actions.watchMicrophones([this] {
            fillMicrophoneMenu();
            m_microphoneMenu->adjustSize();
            m_microphoneMenu->move(microphoneMenuTopLeft());
        });
    }
    // Cleared so that fillMicrophoneMenu does not restore the entry the keyboard was on when the
    // menu was last open.
    m_microphoneMenu->setActiveAction(nullptr);
    fillMicrophoneMenu();
    m_microphoneMenu->popup(microphoneMenuTopLeft());
    // Opened on the chosen microphone, so the arrows start from it.
    if (QAction *chosen = m_microphoneMenu->chosenAction())
        m_microphoneMenu->setActiveAction(chosen);
}

void MenuBarPanelView::fillMicrophoneMenu()
{
    // setEntries clears and rebuilds every action, so the active entry is remembered by its ID
    // rather than by its action pointer.
    const QAction *active = m_microphoneMenu->activeAction();
    const std::optional<QString> activeID = active ? std::optional(MicrophoneMenu::entryID(active)) : std::nullopt;
    // Without a chosenMicrophone action an empty string is passed as the chosen ID.
    m_microphoneMenu->setEntries(m_actions.microphones(), m_actions.chosenMicrophone ? m_actions.chosenMicrophone() : QString());
    if (QAction *again = activeID ? m_microphoneMenu->entryAction(*activeID) : nullptr)
        m_microphoneMenu->setActiveAction(again);
}

QPoint MenuBarPanelView::microphoneMenuTopLeft() const
{
    // The row's rectangle in global coordinates, the frame used to place the popup.
    const QRect row(m_microphoneRow->mapToGlobal(QPoint(0, 0)), m_microphoneRow->size());
    const QScreen *screen = m_microphoneRow->screen();
    // With no screen, the area falls back to the menu's own size at the row's corner.
    const QRect area = screen ? screen->availableGeometry() : QRect(row.topLeft(), m_microphoneMenu->sizeHint());
    return PanelPlacement::submenuTopLeft(row, m_microphoneMenu->sizeHint(), area);
}

void MenuBarPanelView::pickMicrophone(const QString &id)
{
    // Gone since the list was last shown (its removal not yet announced): not stored. The submenu
    // opens again on the microphones there are.
    const QList<MicrophoneMenu::Entry> now = m_actions.microphones();
    // Checked against the list as it is now, not the one the menu showed.
    if (std::none_of(now.begin(), now.end(), [&](const MicrophoneMenu::Entry &entry) { return entry.id == id; })) {
        // Queued, so the reopening runs after the current trigger and the menu's own closing have
        // finished.
        QMetaObject::invokeMethod(this, &MenuBarPanelView::openMicrophoneMenu, Qt::QueuedConnection);
        return;
    }
    if (m_actions.chooseMicrophone)
        m_actions.chooseMicrophone(id);
    // The panel closes only on a pick that was stored.
    closeMenuBarPanel();
}

void MenuBarPanelView::runAndClose(const std::function<void()> &action)
{
    if (action)
        action();
    closeMenuBarPanel();
}

MenuRow *MenuBarPanelView::row(const QString &label) const
{
    // Returns the first MenuRow child with that label. The recording row matches only its current,
    // state-dependent label.
    for (MenuRow *candidate : findChildren<MenuRow *>()) {
        if (candidate->label() == label)
            return candidate;
    }
    return nullptr;
}

void MenuBarPanelView::setRecordingHotKeyHint(const std::optional<QString> &hint)
{
    m_recordingHotKeyHint = hint;
    // The chord is kept in step with the hint, so the key that runs the row is always the one it
    // shows.
    m_recordingHotKey = hint ? KeyChord::fromString(*hint) : std::nullopt;
    refreshRecordingRow();
}

void MenuBarPanelView::refreshRecordingRow()
{
    // The model is built with the hint so that the label and accessory can show the hot key.
    const RecordingRowModel model = RecordingRowModel::forState(m_appState.state(), m_recordingHotKeyHint);
    m_recordingRow->setLabel(model.label);
    m_recordingRow->setTrailing(model.trailing);
    m_recordingRow->setDisabled(model.isDisabled);
}

void MenuBarPanelView::recordingRowClicked()
{
    // Only the action is needed here, so the hint is not passed.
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
    // Returns without closing, so a click on a greyed or inactive row leaves the panel open.
    case RecordingRowModel::Action::none:
        return;
    }
    // The panel is a popup holding the pointer: left open, it would sit in the recorded display
    // and swallow the next click elsewhere (the pill's Stop) just to close itself.
    closeMenuBarPanel();
}

void MenuBarPanelView::openSettings()
{
    runAndClose(m_actions.openSettings);
}

void MenuBarPanelView::quit()
{
    // Unlike the other rows, quit does not close the panel itself.
    if (m_actions.quit)
        m_actions.quit();
}

void MenuBarPanelView::closeMenuBarPanel()
{
    // Hides the top-level window holding this view; the resulting hideEvent resets the highlight
    // and the scroll position.
    window()->hide();
}

bool MenuBarPanelView::isComposited() const
{
    return m_shape->isComposited();
}

void MenuBarPanelView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The surface is drawn differently when there is no compositor, as reported by the window
    // shape.
    PanelSurface::paint(painter, rect(), m_shape->isComposited());
}
