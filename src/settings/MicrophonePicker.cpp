#include "settings/MicrophonePicker.h"

#include "settings/MicrophonePickerModel.h"

#include <QSignalBlocker>

MicrophonePicker::MicrophonePicker(MicrophonePickerModel &model, QWidget *parent) : QComboBox(parent), m_model(model)
{
    setObjectName(QStringLiteral("microphonePicker"));
    setAccessibleName(QStringLiteral("Microphone"));
    setFixedWidth(200);
    connect(&m_model, &MicrophonePickerModel::entriesChanged, this, &MicrophonePicker::rebuild);
    connect(&m_model, &MicrophonePickerModel::selectionChanged, this, &MicrophonePicker::showSelection);
    // Only the user's own choice reaches the preferences (not a rebuild of the list).
    connect(this, &QComboBox::activated, this, [this](int index) { m_model.choose(itemData(index).toString()); });
    rebuild();
}

QStringList MicrophonePicker::entryIDs() const
{
    QStringList ids;
    for (int i = 0; i < count(); ++i) {
        if (itemData(i).isValid())
            ids << itemData(i).toString();
    }
    return ids;
}

void MicrophonePicker::rebuild()
{
    const QSignalBlocker blocker(this);
    clear();
    const auto entries = m_model.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        addItem(entries[i].name, entries[i].id); // combo box items are plain text
        if (i == 0 && m_model.hasDevices())
            insertSeparator(count());
    }
    showSelection();
}

void MicrophonePicker::showSelection()
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(findData(m_model.selection()));
}

void MicrophonePicker::showEvent(QShowEvent *event)
{
    m_model.start();
    QComboBox::showEvent(event);
}

void MicrophonePicker::hideEvent(QHideEvent *event)
{
    m_model.stop();
    QComboBox::hideEvent(event);
}
