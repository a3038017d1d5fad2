#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>

// One row of a sound device list.
struct AudioDeviceEntry {
    int deviceId = -1; // pjmedia's audio device index; -1 for the fallback row
    QByteArray name;   // as pjmedia reports it (UTF-8)
    bool isInput = false;
    bool isDefault = false;
};

// The capture or the playback devices that pjmedia knows, in its order. When
// there is none (or the sound system is not up) the list holds one fallback
// row, "Default Microphone" or "Default Speaker", standing for the system's
// default device.
class AudioDeviceModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles {
        DeviceIdRole = Qt::UserRole + 1,
        DeviceNameRole,
        IsDefaultRole,
    };
    Q_ENUM(Roles)

    explicit AudioDeviceModel(bool isInput = true, QObject* parent = nullptr);

    bool isInput() const { return isInput_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Asks pjmedia to look for sound devices again, then rebuilds the list.
    Q_INVOKABLE void refresh();
    // Rebuilds the list from the devices pjmedia found when it last looked,
    // for a second list right after the first one's refresh: a look is a
    // walk through every sound card, and does not change in between.
    void rebuildFromLastScan();

private:
    const bool isInput_;
    QList<AudioDeviceEntry> devices_;
};
