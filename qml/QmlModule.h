#pragma once

class QQmlEngine;

// The QML module OrbiVoiceQml 1.0, built into the program's resources under
// "qrc:/qt/qml/OrbiVoiceQml/" (qml/module.cmake).
//
// How a program uses it:
//   1. register the controllers and models under "OrbiVoiceQml" 1.0
//      (qmlRegisterSingletonInstance, qmlRegisterType, ...);
//   2. prepareQmlEngine(engine);
//   3. load QmlModule::mainUrl.
// Steps 1 and 2 may change places, but every registration into the module
// must come before the first document that imports it: once the engine has
// imported the module it accepts no more types under its name.
namespace QmlModule {

inline constexpr const char* mainUrl = "qrc:/qt/qml/OrbiVoiceQml/qml/main.qml";

// Lets `engine` find the module in the resources (Qt 6.4 does not search
// "qrc:/qt/qml" by itself) and links the module's registration into the program.
void prepareQmlEngine(QQmlEngine& engine);

} // namespace QmlModule
