/*
 * Picks, builds and lays out the pill's content widget for each state kind, and keeps the frame's
 * size, corner radius and border in step with it. setState rebuilds the content when the kind
 * changes and updates it in place otherwise. The prompt, no-narration flag, audio levels and room
 * are kept here, so a content built later starts with them; each is passed on at once only to a
 * content of the kind that shows it. layoutContent alone places the border and content, after each
 * rebuild, resize, room change and layout request from the content.
 */
#include "status/PillView.h"

#include "status/ErrorPillContent.h"
#include "status/PillBorder.h"
#include "status/PillFrame.h"
#include "status/ProcessingPillContent.h"
#include "status/RecordingPillContent.h"
#include "status/ResultPillContent.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"

#include <QEvent>
#include <QPainter>

using Kind = PillState::Kind;

PillView::PillView(const PillState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_border(new PillBorder(this))
{
    // Only the rounded path is filled in paintEvent, so the corners outside it stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Built at once, so the view has its content from construction on.
    rebuildContent();
}

void PillView::setState(const PillState &state)
{
    // The kind is compared first: a new kind always rebuilds; an equal state of the same kind
    // changes nothing, so the present content and whatever it is showing stay.
    const bool sameKind = state.kind == m_state.kind;
    if (sameKind && state == m_state)
        return;
    m_state = state;
    if (sameKind)
        updateContent();
    else
        rebuildContent();
}

void PillView::setGeneratedPrompt(const std::optional<QString> &prompt)
{
    if (prompt == m_prompt)
        return;
    m_prompt = prompt;
    // Only a result content shows the prompt; for other kinds it is just stored, and
    // rebuildContent hands it to the next result content. An absent prompt becomes an empty
    // string.
    if (auto *result = qobject_cast<ResultPillContent *>(m_content)) {
        result->setMarkdown(m_prompt.value_or(QString()));
        layoutContent();
    }
}

void PillView::setResultHadNoNarration(bool noNarration)
{
    if (noNarration == m_noNarration)
        return;
    m_noNarration = noNarration;
    // As with the prompt, other kinds only store the flag for the next result content.
    if (auto *result = qobject_cast<ResultPillContent *>(m_content)) {
        result->setNoNarration(m_noNarration);
        // The notice changes the expanded pill's height.
        updateGeometry();
        layoutContent();
    }
}

void PillView::setAudioLevels(const std::optional<QList<qreal>> &levels)
{
    if (levels == m_levels)
        return;
    m_levels = levels;
    // Only a recording content shows levels; other kinds store them, and the next recording
    // content is built with m_levels.
    if (auto *recording = qobject_cast<RecordingPillContent *>(m_content))
        recording->setAudioLevels(m_levels);
}

void PillView::setRoom(const QSize &room)
{
    if (room == m_room)
        return;
    m_room = room;
    // Passed to the result content before updateGeometry, so the new size hint is worked out
    // within the new room.
    if (auto *result = qobject_cast<ResultPillContent *>(m_content))
        result->setRoom(m_room);
    updateGeometry();
    layoutContent();
}

void PillView::rebuildContent()
{
    // The old content goes first; deleting it also drops its signal connections.
    delete m_content;
    m_content = nullptr;

    switch (m_state.kind) {
    case Kind::recording:
    case Kind::wrappingUp: {
        // Recording and wrapping up share one content: recording in red with primary text,
        // wrapping up in amber for both colours.
        const bool recording = m_state.kind == Kind::recording;
        auto *content = new RecordingPillContent(m_state.elapsed, m_state.totalDisplay,
                                                 recording ? Palette::recordingRed() : Palette::amber(),
                                                 recording ? Palette::textPrimary() : Palette::amber(), recording, m_levels, this);
        connect(content, &RecordingPillContent::cancelRequested, this, &PillView::cancelRequested);
        connect(content, &RecordingPillContent::stopRequested, this, &PillView::stopRequested);
        m_content = content;
        break;
    }
    case Kind::processing: {
        auto *content = new ProcessingPillContent(m_state.stepLabel, this);
        connect(content, &ProcessingPillContent::cancelRequested, this, &PillView::cancelRequested);
        m_content = content;
        break;
    }
    case Kind::error: {
        auto *content = new ErrorPillContent(m_state.message, m_state.retryable, this);
        connect(content, &ErrorPillContent::retryRequested, this, &PillView::retryErrorRequested);
        connect(content, &ErrorPillContent::dismissRequested, this, &PillView::dismissErrorRequested);
        m_content = content;
        break;
    }
    case Kind::resultCompact:
    case Kind::resultExpanded: {
        // Absent prompt (only between a reset and the pill's hiding): an empty result.
        auto *content = new ResultPillContent(m_state.kind == Kind::resultExpanded, m_prompt.value_or(QString()), m_noNarration, this);
        // Set before the first layout, so an expanded result is sized within the room from the
        // start.
        content->setRoom(m_room);
        connect(content, &ResultPillContent::copyRequested, this, &PillView::copyRequested);
        connect(content, &ResultPillContent::toggleExpandRequested, this, &PillView::toggleExpandRequested);
        connect(content, &ResultPillContent::dismissRequested, this, &PillView::dismissResultRequested);
        m_content = content;
        break;
    }
    }
    m_content->setObjectName(QStringLiteral("pillContent"));
    // Lets eventFilter see the content's layout requests.
    m_content->installEventFilter(this);
    m_content->show();
    // A newly made child is stacked above its older siblings, so the border is raised again to
    // stay drawn over the content.
    m_border->raise();
    updateGeometry();
    // Resized at once; layoutContent still follows, because resizing to an unchanged size sends no
    // resize event.
    resize(sizeHint());
    layoutContent();
    update();
}

void PillView::updateContent()
{
    switch (m_state.kind) {
    case Kind::recording:
    case Kind::wrappingUp: {
        // The static casts rely on setState calling this only for an unchanged kind, so m_content
        // was built for this kind.
        auto *content = static_cast<RecordingPillContent *>(m_content);
        content->setElapsed(m_state.elapsed);
        content->setTotalDisplay(m_state.totalDisplay);
        break;
    }
    case Kind::processing:
        static_cast<ProcessingPillContent *>(m_content)->setStepLabel(m_state.stepLabel);
        break;
    case Kind::error:
        // An error content is built with or without a retry button; while that still matches
        // retryable only the message changes, which may change the height, so the size hint is
        // taken again.
        if (auto *content = static_cast<ErrorPillContent *>(m_content); (content->retryButton() != nullptr) == m_state.retryable) {
            content->setMessage(m_state.message);
            updateGeometry();
            resize(sizeHint());
        } else {
            rebuildContent(); // Retry appears or goes: a different content.
        }
        break;
    case Kind::resultCompact:
    // Nothing to update here: compact and expanded are different kinds, and the prompt and
    // no-narration flag come through their own setters.
    case Kind::resultExpanded:
        break;
    }
    layoutContent();
}

QSize PillView::sizeHint() const
{
    if (!m_content)
        return {PillFrame::kWidth, PillFrame::kHeight};
    // A kind's fixed width wins over the content's own; content whose height depends on its width
    // is measured at that width. PillFrame::size then gives the frame for the kind.
    const int width = PillFrame::fixedWidth(m_state.kind).value_or(m_content->sizeHint().width());
    const int height = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    return PillFrame::size(m_state.kind, QSize(width, height));
}

qreal PillView::cornerRadius() const
{
    // A transition radius, while set, replaces the state's radius, which depends on the present
    // height.
    return m_transitionRadius.value_or(PillFrame::cornerRadius(m_state.kind, height()));
}

void PillView::setTransitionRadius(std::optional<qreal> radius)
{
    if (radius == m_transitionRadius)
        return;
    m_transitionRadius = radius;
    // The border takes the same radius the fill reads through cornerRadius in paintEvent.
    m_border->setRadius(cornerRadius());
    update();
}

void PillView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

bool PillView::eventFilter(QObject *watched, QEvent *event)
{
    // The content's own size changed (a longer stage text, the level meter's bar count): the frame
    // may change and the content is re-centred.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        layoutContent();
    }
    return QWidget::eventFilter(watched, event);
}

void PillView::layoutContent()
{
    // The border always covers the whole view with the current radius, even with no content.
    m_border->setGeometry(rect());
    m_border->setRadius(cornerRadius());
    if (!m_content)
        return;
    // Content is laid out at the frame's width (so a growing frame carries its header along), but
    // content that cannot shrink that far stays centred and overflows both ends evenly.
    const int contentWidth = std::max(width(), m_content->minimumSizeHint().width());
    // Example: a frame 200 wide with content that needs 240 gives contentWidth 240 at x = (200 −
    // 240) / 2 = −20, so 20 px hang out on each side.
    m_content->setGeometry((width() - contentWidth) / 2, 0, contentWidth, height());
}

void PillView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the fill is drawn here; the outline comes from the PillBorder child.
    painter.fillPath(ContinuousRoundedRect::path(QRectF(rect()), cornerRadius()), Palette::surface());
}
