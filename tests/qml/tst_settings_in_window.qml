import QtQuick
import QtTest
import OrbiVoiceQml 1.0

// The settings screen inside the real window: it reaches the window's audio
// wizard through `root`, its dark mode switch recolours the window, and it
// keeps its page across a change of tabs.
TestCase {
    id: testCase
    name: "SettingsInWindow"
    when: windowShown

    property var window: null
    readonly property var mainComponent: Qt.createComponent("qrc:/qt/qml/OrbiVoiceQml/qml/main.qml")

    function part(name) {
        const found = findChild(window, name)
        verify(found, "no " + name)
        return found
    }

    // A registered account, on the Settings tab.
    function init() {
        SipController.fakeReset()
        CallController.fakeReset()
        SettingsController.fakeReset()
        SipController.fakeSet({ hasAccount: true, registered: true, statusText: "UDP | alice@127.0.0.1" })
        compare(mainComponent.status, Component.Ready, mainComponent.errorString())
        window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        part("navBar").currentIndex = 4
        compare(part("screenStack").currentIndex, 4)
    }

    function placed(item) {
        tryVerify(() => item.width > 0 && item.height > 0, 5000, item.objectName + " is not placed")
        return item
    }

    function test_audioWizardRowOpensTheWindowsPopup() {
        const popup = part("audioWizardPopup")
        verify(!popup.opened)
        mouseClick(placed(part("settingsEntry_audioWizard")))
        tryCompare(popup, "opened", true)
        compare(part("settingsScreen").currentSubScreen, "")
        compare(part("screenStack").currentIndex, 4)
    }

    function test_darkModeSwitchRecoloursTheWindow() {
        const list = part("settingsList")
        const toggle = part("darkModeSwitch")
        placed(toggle)
        list.contentY = toggle.mapToItem(list.contentItem, 0, 0).y - 100
        mouseClick(toggle)
        compare(SettingsController.darkMode, true)
        compare(Theme.darkMode, true)
        verify(Qt.colorEqual(window.color, "#1a1a2e"))
        compare(SettingsController.fakeCallCount("save"), 1)
    }

    function test_pageSurvivesATabChange() {
        mouseClick(placed(part("settingsEntry_codecs")))
        compare(part("settingsScreen").currentSubScreen, "codecs")
        part("navBar").currentIndex = 0
        part("navBar").currentIndex = 4
        verify(part("codecSettings").visible)
    }
}
