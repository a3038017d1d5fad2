# Application core: account record, password protection, controllers.
find_package(OpenSSL REQUIRED)

add_library(telvanta_core STATIC
    AccountData.cpp AccountData.h
    AppSettings.h
    AudioController.cpp AudioController.h
    AudioDeviceModel.cpp AudioDeviceModel.h
    CallController.cpp CallController.h
    CallHistoryModel.cpp CallHistoryModel.h
    CallMedia.cpp CallMedia.h
    CallTone.cpp CallTone.h
    ContactController.cpp ContactController.h
    ContactListModel.cpp ContactListModel.h
    InAppLog.cpp InAppLog.h
    InAppLogSink.cpp InAppLogSink.h
    MessageController.cpp MessageController.h
    ProtectedPassword.cpp ProtectedPassword.h
    ProvisionController.cpp ProvisionController.h
    SettingsController.cpp SettingsController.h
    SettingsKeys.h
    SipController.cpp SipController.h
    StoreSchema.cpp StoreSchema.h
    platform/UserDataProtection.cpp platform/UserDataProtection.h
)
target_include_directories(telvanta_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(telvanta_core PUBLIC
    orbivoice telvanta_video Qt6::Core Qt6::Gui Qt6::Qml Qt6::Network OpenSSL::Crypto)

# Crash report on a fatal fault; main installs it before anything else runs.
add_library(telvanta_crash_handler STATIC
    CrashHandler.cpp CrashHandler.h
    platform/FatalSignalReport.cpp platform/FatalSignalReport.h
    platform/ProcessMaps.cpp platform/ProcessMaps.h
    platform/SignalSafeLine.cpp platform/SignalSafeLine.h
)
target_include_directories(telvanta_crash_handler PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(telvanta_crash_handler PUBLIC Qt6::Core)

# Where the program fetches its account from when the user provisions.
set(TELVANTA_PROVISIONING_URL "https://provisioning.telvanta.com/provision/" CACHE STRING
    "Default provisioning endpoint: an HTTPS URL whose path is /provision/")
if(NOT TELVANTA_PROVISIONING_URL MATCHES "^https://[^/?#]+/provision/$")
    message(FATAL_ERROR "TELVANTA_PROVISIONING_URL must be an HTTPS URL with the path /provision/, "
                        "got \"${TELVANTA_PROVISIONING_URL}\"")
endif()
set_source_files_properties(ProvisionController.cpp PROPERTIES
    COMPILE_DEFINITIONS "TELVANTA_PROVISIONING_URL=\"${TELVANTA_PROVISIONING_URL}\"")
