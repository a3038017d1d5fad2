#pragma once

#include <QObject>

#include <memory>

namespace orbivoice {
class Database;
}
class AudioController;
class CallController;
class CallHistoryModel;
class ContactController;
class MessageController;
class ProvisionController;
class SettingsController;
class SipController;

// Starts and stops everything below the window: the engine's hooks into the
// GUI thread and Qt's log, the local store and its tables, the SIP engine
// (render device, transports, codec priorities, the saved STUN server), and
// the controllers and models that QML sees, wired to each other, with the
// saved codec switches applied and the saved account registering.
//
// Owns every controller and the store; QML gets the controllers through the
// accessors and never owns them. shutdown() undoes initialize() in reverse and
// may run any number of times; the destructor runs it once more.
class App : public QObject {
    Q_OBJECT

public:
    explicit App(QObject* parent = nullptr);
    ~App() override;

    // GUI thread, once, after the Qt application object and before the QML engine.
    void initialize();
    void shutdown();

    // Null before initialize() and after shutdown().
    SipController* sipController() const { return sipController_.get(); }
    ProvisionController* provisionController() const { return provisionController_.get(); }
    CallController* callController() const { return callController_.get(); }
    AudioController* audioController() const { return audioController_.get(); }
    ContactController* contactController() const { return contactController_.get(); }
    SettingsController* settingsController() const { return settingsController_.get(); }
    MessageController* messageController() const { return messageController_.get(); }
    CallHistoryModel* callHistoryModel() const { return callHistoryModel_.get(); }

private:
    void initializeDatabase();
    void initializeSipEngine();
    void applySavedCodecSwitches();

    // shutdown() releases the controllers in the reverse of their creation
    // order (settings first, ..., history last), then the store.
    std::unique_ptr<orbivoice::Database> database_;
    std::unique_ptr<SipController> sipController_;
    std::unique_ptr<ProvisionController> provisionController_;
    std::unique_ptr<CallController> callController_;
    std::unique_ptr<AudioController> audioController_;
    std::unique_ptr<ContactController> contactController_;
    std::unique_ptr<SettingsController> settingsController_;
    std::unique_ptr<MessageController> messageController_;
    std::unique_ptr<CallHistoryModel> callHistoryModel_;
};
