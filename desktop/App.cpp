#include "App.h"

#include "AppSettings.h"
#include "AudioController.h"
#include "CallController.h"
#include "CallHistoryModel.h"
#include "ContactController.h"
#include "Database.h"
#include "Logger.h"
#include "MainThreadDispatcher.h"
#include "MessageController.h"
#include "PjsuaText.h"
#include "ProvisionController.h"
#include "SettingsController.h"
#include "SettingsKeys.h"
#include "SipController.h"
#include "SipEngine.h"
#include "StoreSchema.h"
#include "QtRenderRegistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QtGlobal>

#include <pjsua-lib/pjsua.h>

namespace {

const char* const kUserAgent = "Telvanta/" TELVANTA_VERSION;

struct CodecPriority {
    const char* codecId;
    int priority;
};

// Audio codecs first. The engine sets audio codec priorities only: the video
// ids match no audio codec and change nothing (video codecs keep pjsua's
// default order).
const CodecPriority kStartupCodecPriorities[] = {
    { "PCMU/8000", 255 },   { "PCMA/8000", 254 },    { "G722/16000", 200 }, { "opus/48000", 190 },
    { "GSM/8000", 0 },      { "speex/8000", 0 },     { "speex/16000", 0 },  { "speex/32000", 0 },
    { "iLBC/8000", 0 },     { "L16/8000", 0 },       { "L16/16000", 0 },    { "L16/44100", 0 },
    { "L16/48000", 0 },     { "G729/8000", 0 },      { "AMR/8000", 0 },     { "AMR-WB/16000", 0 },
    { "t140/1000", 0 },     { "red/1000", 0 },       { "H264/90000", 255 }, { "VP8/90000", 200 },
    { "VP9/90000", 190 },
};

// Queues an engine task to the GUI thread. Called from pjsua's threads or,
// inside a pjsua call, from the GUI thread itself; it never runs the task here.
void queuedMainThreadPoster(orbivoice::MainThreadDispatcher::Task task)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return; // the application is gone: nothing is left to deliver to
    QMetaObject::invokeMethod(application, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

// Engine lines into Qt's log (and so into the message handler and the in-app
// log). Runs with the engine logger's mutex held: must not log through the engine.
void engineLogSink(orbivoice::LogLevel level, const std::string& tag, const std::string& line)
{
    switch (level) {
    case orbivoice::LogLevel::Info:
        qInfo("[%s] %s", tag.c_str(), line.c_str());
        break;
    case orbivoice::LogLevel::Warning:
    case orbivoice::LogLevel::Error:
        qWarning("[%s] %s", tag.c_str(), line.c_str());
        break;
    default:
        qDebug("[%s] %s", tag.c_str(), line.c_str());
        break;
    }
}

void logVideoCodecs()
{
    pjsua_codec_info codecs[16];
    unsigned count = 16;
    if (pjsua_vid_enum_codecs(codecs, &count) != PJ_SUCCESS)
        return;
    qInfo("[App] Video codecs available: %u", count);
    for (unsigned i = 0; i < count; ++i)
        qInfo("[App]   %.*s (priority %d)", static_cast<int>(codecs[i].codec_id.slen), codecs[i].codec_id.ptr,
              static_cast<int>(codecs[i].priority));
}

void logVideoDevices()
{
    const unsigned count = pjsua_vid_dev_count();
    qInfo("[App] Video devices: %u", count);
    for (unsigned index = 0; index < count; ++index) {
        pjmedia_vid_dev_info info;
        if (pjsua_vid_dev_get_info(static_cast<pjmedia_vid_dev_index>(index), &info) != PJ_SUCCESS)
            continue;
        qInfo("[App]   [%u] %s (%s) dir=%d", index, info.name, info.driver, static_cast<int>(info.dir));
    }
}

// 640x480 at 15 frames per second for the encoders named here; a codec whose
// parameters cannot be read keeps its format.
void setVideoEncoderFormat()
{
    for (const std::string codecId : { "VP8/90000", "H264/90000" }) {
        const pj_str_t id = orbivoice::toPj(codecId); // points into codecId
        pjmedia_vid_codec_param param;
        if (pjsua_vid_codec_get_param(&id, &param) != PJ_SUCCESS)
            continue;
        param.enc_fmt.det.vid.size.w = 640;
        param.enc_fmt.det.vid.size.h = 480;
        param.enc_fmt.det.vid.fps.num = 15;
        param.enc_fmt.det.vid.fps.denum = 1;
        pjsua_vid_codec_set_param(&id, &param);
    }
}

} // namespace

App::App(QObject* parent)
    : QObject(parent)
{
}

App::~App()
{
    shutdown();
}

void App::initialize()
{
    orbivoice::MainThreadDispatcher::instance().setPoster(&queuedMainThreadPoster);
    orbivoice::Logger::instance().setCallback(&engineLogSink);

    initializeDatabase();
    initializeSipEngine();

    settingsController_ = std::make_unique<SettingsController>();
    settingsController_->load();
    sipController_ = std::make_unique<SipController>();
    provisionController_ = std::make_unique<ProvisionController>(sipController_.get());
    provisionController_->setProvisioningUrl(ProvisionController::defaultProvisioningUrl());
    callController_ = std::make_unique<CallController>(database_.get(), sipController_.get());
    audioController_ = std::make_unique<AudioController>();
    contactController_ = std::make_unique<ContactController>(database_.get());
    messageController_ = std::make_unique<MessageController>();
    messageController_->setSipController(sipController_.get());
    sipController_->setMessageController(messageController_.get());
    callHistoryModel_ = std::make_unique<CallHistoryModel>(database_.get());
    callHistoryModel_->refresh();

    // All three live on this thread: the slots run inside the emission.
    connect(sipController_.get(), &SipController::incomingCall, callController_.get(),
            &CallController::handleIncomingCall);
    connect(callController_.get(), &CallController::callEnded, callHistoryModel_.get(), &CallHistoryModel::refresh);

    if (orbivoice::SipEngine::instance().isInitialized())
        applySavedCodecSwitches();
    sipController_->loadAndRegister();
}

void App::initializeDatabase()
{
    const QString path = StoreSchema::storeFilePath();
    QDir().mkpath(QFileInfo(path).path());
    database_ = std::make_unique<orbivoice::Database>();
    const QByteArray utf8Path = path.toUtf8();
    if (!database_->open(utf8Path.toStdString())) {
        // The store stays: the controllers then find nothing in it.
        qCritical("Failed to open database at %s", utf8Path.constData());
        return;
    }
    StoreSchema::createMissingTables(*database_);
}

void App::initializeSipEngine()
{
    orbivoice::SipEngine& engine = orbivoice::SipEngine::instance();
    engine.setPostInitHook(&registerQtRenderDevice);
    // The network page saves the STUN server; it reaches pjsua at this start.
    const QString stunServer = SettingsKeys::StunServer.read(AppSettings());
    engine.setStunServer(stunServer.toUtf8().toStdString());

    if (!engine.initialize(kUserAgent)) {
        qCritical("Failed to initialise SIP engine");
        return;
    }
    engine.createTransport(orbivoice::TransportUdp, 0);
    engine.createTransport(orbivoice::TransportTcp, 0);
    engine.createTransport(orbivoice::TransportTls, 0);
    // The bridge runs on the null device until a call or a test picks devices.
    // The engine's start has put it there already; setting it again would
    // only stop and restart its clock (up to a tick, ~20 ms of the start).
    int capture = 0;
    int playback = 0;
    if (pjsua_get_snd_dev(&capture, &playback) != PJ_SUCCESS || capture != PJSUA_SND_NULL_DEV
        || playback != PJSUA_SND_NULL_DEV)
        pjsua_set_null_snd_dev();
    for (const CodecPriority& codec : kStartupCodecPriorities)
        engine.setCodecPriority(codec.codecId, codec.priority);
    logVideoCodecs();
    logVideoDevices();
    setVideoEncoderFormat();
}

// Every key in the codec group is a codec id ("PCMU/8000", so one group deeper)
// whose value switches that codec on (true, the default) or off.
void App::applySavedCodecSwitches()
{
    AppSettings settings;
    settings.beginGroup(SettingsKeys::CodecGroup);
    orbivoice::SipEngine& engine = orbivoice::SipEngine::instance();
    const QStringList codecIds = settings.allKeys();
    for (const QString& codecId : codecIds) {
        const bool on = settings.value(codecId, true).toBool();
        engine.setCodecPriority(codecId.toUtf8().toStdString(), on ? SipController::kCodecOnPriority : 0);
    }
}

void App::shutdown()
{
    if (sipController_)
        sipController_->unregister();
    // Media of our own on pjsua's bridge goes while the bridge still runs.
    if (callController_)
        callController_->stopMedia();
    if (audioController_) {
        audioController_->stopMicTest();
        audioController_->stopSpeakerTest();
    }
    orbivoice::SipEngine::instance().shutdown();

    // Each member is cleared before its object goes, so nothing reaches a
    // half-deleted controller through the accessors.
    auto release = [](auto& member) {
        auto object = std::move(member);
        object.reset();
    };
    release(callHistoryModel_);
    release(messageController_);
    release(contactController_);
    release(audioController_);
    release(callController_);
    release(provisionController_);
    release(sipController_);
    // Its destructor detaches the in-app log from the message handler.
    release(settingsController_);

    if (database_) {
        database_->close();
        release(database_);
    }
}
