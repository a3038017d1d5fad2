# Application core: account record, password protection, controllers.
find_package(OpenSSL REQUIRED)

add_library(telvanta_core STATIC
    AccountData.cpp AccountData.h
    AppSettings.h
    CallHistoryModel.cpp CallHistoryModel.h
    ContactController.cpp ContactController.h
    ContactListModel.cpp ContactListModel.h
    InAppLog.cpp InAppLog.h
    InAppLogSink.cpp InAppLogSink.h
    ProtectedPassword.cpp ProtectedPassword.h
    SettingsController.cpp SettingsController.h
    SettingsKeys.h
    SipController.cpp SipController.h
    StoreSchema.cpp StoreSchema.h
    platform/UserDataProtection.cpp platform/UserDataProtection.h
)
target_include_directories(telvanta_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(telvanta_core PUBLIC
    orbivoice Qt6::Core Qt6::Gui Qt6::Qml Qt6::Network OpenSSL::Crypto)

# Crash report on a fatal fault; main installs it before anything else runs.
add_library(telvanta_crash_handler STATIC
    CrashHandler.cpp CrashHandler.h
    platform/FatalSignalReport.cpp platform/FatalSignalReport.h
    platform/ProcessMaps.cpp platform/ProcessMaps.h
    platform/SignalSafeLine.cpp platform/SignalSafeLine.h
)
target_include_directories(telvanta_crash_handler PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(telvanta_crash_handler PUBLIC Qt6::Core)
target_link_libraries(telvanta_core PUBLIC telvanta_crash_handler)
