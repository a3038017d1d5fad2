# The QML module OrbiVoiceQml 1.0: the window, the theme, the shared
# components, the screens and the settings pages, compiled ahead of time
# (qmlcachegen) into the static library telvanta_qml, with their sources, the
# brand script and the application icon in its resources under
# "qrc:/qt/qml/OrbiVoiceQml/".
#
# Included from the top-level CMakeLists, so the paths below, relative to the
# source root, are also the files' places in the resources ("qml/main.qml").
#
# A program that uses the module links telvanta_qml, registers the
# controllers and models under "OrbiVoiceQml" 1.0, calls
# QmlModule::prepareQmlEngine on its engine and loads QmlModule::mainUrl
# (qml/QmlModule.h).
#
# No plugin: an engine that loads a module's plugin locks the module's name,
# refusing the types registered before ("Namespace 'OrbiVoiceQml' has already
# been used for type registration") and after it, so the controllers that the
# program registers in C++ could never join the module.
#
# A new QML file: add it to TELVANTA_QML_FILES; a file whose name starts with
# a capital becomes the type of that name (version 1.0) in the qmldir.
include(${CMAKE_SOURCE_DIR}/cmake/BrandConfig.cmake)

find_package(Qt6 6.4 REQUIRED COMPONENTS Qml Quick)

set(TELVANTA_BRAND_SCRIPT "${CMAKE_BINARY_DIR}/generated/brand_config.js")
telvanta_generate_brand_config("${CMAKE_SOURCE_DIR}/resources/brand.json"
    "${TELVANTA_BRAND_SCRIPT}" "${PROJECT_VERSION}")
set_source_files_properties("${TELVANTA_BRAND_SCRIPT}" PROPERTIES QT_RESOURCE_ALIAS brand_config.js)

# The qmldir lists the types in this order.
set(TELVANTA_QML_FILES
    qml/main.qml
    qml/Theme.qml
    qml/screens/DialpadScreen.qml
    qml/screens/ContactsScreen.qml
    qml/screens/RecentsScreen.qml
    qml/screens/ActiveCallScreen.qml
    qml/screens/SettingsScreen.qml
    qml/screens/AccountSetupScreen.qml
    qml/screens/AudioWizardScreen.qml
    qml/screens/ChatScreen.qml
    qml/components/Dialpad.qml
    qml/components/CallControls.qml
    qml/components/NavBar.qml
    qml/components/ContactItem.qml
    qml/components/CallHistoryItem.qml
    qml/components/StatusBar.qml
    qml/components/icons.js
    qml/settings/AudioSettings.qml
    qml/settings/NetworkSettings.qml
    qml/settings/SecuritySettings.qml
    qml/settings/CodecSettings.qml
    qml/settings/SettingsPageHeader.qml
    qml/settings/SettingsSwitch.qml
)
set_source_files_properties(qml/Theme.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)

qt_add_qml_module(telvanta_qml
    URI OrbiVoiceQml
    VERSION 1.0
    STATIC
    NO_PLUGIN
    SOURCES qml/QmlModule.cpp qml/QmlModule.h
    RESOURCE_PREFIX /qt/qml
    # A folder of the module's name, so tools find the module in the build tree.
    OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/qml/OrbiVoiceQml"
    TYPEINFO OrbiVoiceDesktop.qmltypes
    DEPENDENCIES QtQuick
    QML_FILES ${TELVANTA_QML_FILES}
    # Plain resources: the brand script is read as it is, not compiled.
    RESOURCES
        "${TELVANTA_BRAND_SCRIPT}"
        resources/icons/app.png
)
target_include_directories(telvanta_qml PUBLIC ${CMAKE_SOURCE_DIR}/qml)
target_link_libraries(telvanta_qml PUBLIC Qt6::Qml PRIVATE Qt6::Quick)
