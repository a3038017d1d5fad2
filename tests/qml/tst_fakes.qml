import QtQuick
import QtTest
import OrbiVoiceQml 1.0

// The fake controllers as the other QML tests drive them.
TestCase {
    name: "Fakes"

    SignalSpy { id: registrationSpy; target: SipController; signalName: "registrationChanged" }
    SignalSpy { id: callStateSpy; target: CallController; signalName: "callStateChanged" }
    SignalSpy { id: calledSpy; target: CallController; signalName: "fakeCalled" }

    function init() {
        SipController.fakeReset()
        CallController.fakeReset()
        ContactController.fakeReset()
        registrationSpy.clear()
        callStateSpy.clear()
        calledSpy.clear()
    }

    // Several properties, one notify signal: it comes once, after all are set.
    function test_fakeSetEmitsEachNotifySignalOnce() {
        var seen = []
        var record = function() { seen.push([SipController.registered, SipController.registrationStatus]) }
        SipController.registrationChanged.connect(record)
        SipController.fakeSet({ registered: true, registrationStatus: 200, statusText: "UDP | a@b" })
        SipController.registrationChanged.disconnect(record)
        compare(registrationSpy.count, 1)
        compare(seen, [[true, 200]])
        compare(SipController.statusText, "UDP | a@b")
    }

    function test_plainWriteEmitsOnChange() {
        CallController.callState = "incoming"
        compare(callStateSpy.count, 1)
        CallController.callState = "incoming"
        compare(callStateSpy.count, 1)
    }

    function test_resetRestoresStartValues() {
        CallController.fakeSet({ callState: "confirmed", activeCallId: 3, hasVideo: true })
        CallController.hangupCall()
        CallController.fakeReset()
        compare(CallController.callState, "idle")
        compare(CallController.activeCallId, -1)
        compare(CallController.hasVideo, false)
        compare(CallController.fakeCalls(), [])
    }

    function test_callsAreRecordedInOrder() {
        CallController.makeCall("1001")
        CallController.sendDtmf("5")
        CallController.hangupCall()
        compare(CallController.fakeCallCount("makeCall"), 1)
        compare(CallController.fakeCallsTo("hangupCall"), [[-1]])
        compare(CallController.fakeCalls().map(function(c) { return c.method }), ["makeCall", "sendDtmf", "hangupCall"])
        compare(calledSpy.count, 3)
        compare(calledSpy.signalArguments[1][0], "sendDtmf")
        compare(calledSpy.signalArguments[1][1], ["5"])
    }

    function test_resultsAndRememberedValues() {
        compare(SipController.savedAccount(), {})
        SipController.fakeSetResult("savedAccount", { server: "pbx.test", username: "1001" })
        compare(SipController.savedServer(), "pbx.test")
        compare(SipController.getCodecEnabled("PCMU/8000", true), true)
        SipController.setCodecEnabled("PCMU/8000", false)
        compare(SipController.getCodecEnabled("PCMU/8000", true), false)
        SettingsController.setSetting("network/enableRtcp", "false")
        compare(SettingsController.getSetting("network/enableRtcp", true), "false")
        compare(SettingsController.getSetting("network/none"), undefined)
    }

    ListView {
        id: contacts
        model: ContactController.model
        delegate: Item { property string contactName: model.name }
    }

    function test_modelRowsReachViews() {
        ContactController.model.fakeRows = [{ contactId: 1, name: "Ann", sipUri: "sip:ann@pbx.test",
                                              phoneNumber: "", email: "", isFavorite: true }]
        compare(contacts.count, 1)
        ContactController.model.setFilter("an")
        compare(ContactController.model.fakeCallsTo("setFilter"), [["an"]])
        compare(AudioController.inputDeviceModel.rowCount(), 0)
    }
}
