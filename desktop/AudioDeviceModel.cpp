/*
 * Lists pjmedia's capture or playback devices as a Qt list model, one row per device with channels
 * in the chosen direction. refresh asks pjmedia to rescan before rebuilding, while
 * rebuildFromLastScan only reads the last scan; both fall back to a single default row when
 * nothing is found or the sound layer is down.
 */
#include "AudioDeviceModel.h"

#include <QString>

#include <pjmedia-audiodev/audiodev.h>

namespace {

// pjmedia's device calls need its sound layer, which exists only while
// pjsua runs (pjmedia_aud_dev_get_info asserts without it).
bool soundLayerUp()
{
    // A null pool factory is taken as the sound layer being down.
    return pjmedia_aud_subsys_get_pool_factory() != nullptr;
}

} // namespace

AudioDeviceModel::AudioDeviceModel(bool isInput, QObject* parent)
    : QAbstractListModel(parent)
    , isInput_(isInput)
{
}

int AudioDeviceModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(devices_.size());
}

QVariant AudioDeviceModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range indexes give an empty QVariant instead of reading past the list.
    if (index.row() < 0 || index.column() < 0 || index.row() >= devices_.size())
        return QVariant();
    const AudioDeviceEntry& device = devices_.at(index.row());
    switch (role) {
    case DeviceIdRole:
        return device.deviceId;
    case DeviceNameRole:
        return QString::fromUtf8(device.name);
    case IsDefaultRole:
        return device.isDefault;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> AudioDeviceModel::roleNames() const
{
    return {
        { DeviceIdRole, "deviceId" },
        { DeviceNameRole, "deviceName" },
        { IsDefaultRole, "isDefault" },
    };
}

void AudioDeviceModel::refresh()
{
    if (soundLayerUp())
        pjmedia_aud_dev_refresh();
    rebuildFromLastScan();
}

void AudioDeviceModel::rebuildFromLastScan()
{
    // A full reset, since rows can appear, vanish or change order between scans.
    beginResetModel();
    devices_.clear();

    if (soundLayerUp()) {
        const unsigned count = pjmedia_aud_dev_count();
        for (unsigned i = 0; i < count; ++i) {
            pjmedia_aud_dev_info info;
            if (pjmedia_aud_dev_get_info(static_cast<pjmedia_aud_dev_index>(i), &info) != PJ_SUCCESS)
                continue;
            // A device appears only in a list whose direction it has channels for; one with both
            // input and output appears in both.
            const unsigned channels = isInput_ ? info.input_count : info.output_count;
            if (channels == 0)
                continue;
            // The name stops at the first NUL or at the buffer's end, whichever comes first.
            const QByteArray name(info.name, static_cast<int>(qstrnlen(info.name, sizeof(info.name))));
            // The row's id is pjmedia's device index, and index 0 is marked as the default.
            devices_.append({ static_cast<int>(i), name, info.input_count > 0, i == 0 });
        }
    }

    if (devices_.isEmpty()) {
        devices_.append({ -1, isInput_ ? QByteArrayLiteral("Default Microphone") : QByteArrayLiteral("Default Speaker"),
                          isInput_, true });
    }
    endResetModel();
}
