import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0
import "../../brand_config.js" as Brand

// The form that gets a SIP account registered, on the first start and when the
// saved account is edited: by provisioning (user name and password, the rest
// from the provisioning server) or by hand. After a submission it waits for
// the outcome that SipController and ProvisionController report, then shows
// the error or tells the window that the setup is complete. It stores nothing
// itself; SipController saves the account.
//
// The window hides this screen while it is not needed, but keeps it: the
// reactions to the controllers run whether it is shown or not.
Flickable {
    id: setupScreen

    // A submission waits for its outcome: input is refused, the status box and
    // the spinner show, the skip link hides. The window reads it too: it
    // takes setupComplete() right after this turns false while registered.
    property bool isRegistering: false
    // The error box's text; empty hides the box.
    property string errorMessage: ""
    // 0 Provision, 1 Manual.
    property int activeTab: 0
    property bool showAdvanced: false
    property string currentTransport: "UDP"
    property string currentSrtp: "disabled"
    readonly property bool editMode: SipController.editingExistingAccount

    // A registration this screen waited for has succeeded.
    signal setupComplete()
    signal setupSkipped()
    signal setupCancelled()

    // Fills both cards from the saved account. The texts are set directly,
    // past the expiry field's validator, so a saved expiry above its top shows
    // as saved.
    function loadSavedValues() {
        const account = SipController.savedAccount()
        const text = (value) => (value === undefined || value === null) ? "" : String(value)

        provUsernameField.text = text(account.username)
        provPasswordField.text = text(account.password)
        serverField.text = text(account.server)
        usernameField.text = text(account.username)
        passwordField.text = text(account.password)
        displayNameField.text = text(account.displayName)
        outboundProxyField.text = text(account.outboundProxy)
        authUsernameField.text = text(account.authUsername)

        const expiry = account.registrationExpiry
        regExpiryField.text = (expiry === undefined || expiry === null || Number(expiry) === 0) ? "300" : String(expiry)

        const transport = text(account.transport)
        currentTransport = transport !== "" ? transport.toUpperCase() : "UDP"
        const srtp = text(account.srtpPolicy)
        currentSrtp = srtp !== "" ? srtp.toLowerCase() : "disabled"

        // Only opens: a plain saved account leaves the section as it was.
        if (authUsernameField.text !== "" || regExpiryField.text !== "300" || currentSrtp !== "disabled")
            showAdvanced = true
    }

    // The expiry as sent: the field's leading digits, 300 for none or for a
    // number below 30; no upper limit here.
    function expiryToSend() {
        const seconds = parseInt(regExpiryField.text, 10)
        return (isNaN(seconds) || seconds < 30) ? 300 : seconds
    }

    // Texts go as typed: SipController trims and checks them.
    function submit() {
        errorMessage = ""
        isRegistering = true
        if (activeTab === 0) {
            ProvisionController.provision(provUsernameField.text, provPasswordField.text)
            return
        }
        SipController.submitAccount({
            "server": serverField.text,
            "username": usernameField.text,
            "password": passwordField.text,
            "displayName": displayNameField.text,
            "transport": currentTransport,
            "outboundProxy": outboundProxyField.text,
            "authUsername": authUsernameField.text,
            "registrationExpiry": expiryToSend(),
            "srtpPolicy": currentSrtp,
            "provisioned": false,
            "allowManualEdit": true,
            "chatEnabled": true
        })
    }

    contentWidth: width
    contentHeight: content.height + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    ScrollIndicator.vertical: ScrollIndicator {}

    Connections {
        target: SipController

        function onEditingExistingAccountChanged() {
            // Leaving edit mode keeps the texts.
            if (!SipController.editingExistingAccount)
                return
            setupScreen.activeTab = 1
            setupScreen.errorMessage = ""
            setupScreen.loadSavedValues()
        }

        // Only a wait of this screen ends here: a report while idle, such as
        // a registered account's refresh, changes nothing.
        function onRegistrationChanged() {
            if (!setupScreen.isRegistering)
                return
            const status = SipController.registrationStatus
            if (SipController.registered) {
                setupScreen.isRegistering = false
                setupScreen.setupComplete()
            } else if (status < 0) {
                setupScreen.isRegistering = false
                setupScreen.errorMessage = SipController.statusText !== ""
                        ? SipController.statusText : "Registration failed. Check your credentials."
            } else if (status >= 300) {
                setupScreen.isRegistering = false
                setupScreen.errorMessage = SipController.statusText !== ""
                        ? SipController.statusText : "Registration failed (error " + status + ")"
            }
        }
    }

    Connections {
        target: ProvisionController

        // The controller empties its error when a request starts, so the same
        // error twice is announced twice.
        function onErrorChanged() {
            if (ProvisionController.error === "")
                return
            setupScreen.isRegistering = false
            setupScreen.errorMessage = ProvisionController.error
        }
    }

    // A two- or three-way selector's segment.
    component Segment: Rectangle {
        id: segment

        property string label
        property bool selected: false
        // Tint while the pointer is over an unselected segment.
        property bool hoverTint: false
        // Whether a click acts; the pointing hand shows either way.
        property bool acting: true
        readonly property alias hovered: segmentArea.containsMouse
        readonly property alias area: segmentArea

        signal clicked()

        radius: Theme.radiusSmall
        border.width: 1
        border.color: selected ? Theme.primaryColor : Theme.borderColor
        color: selected ? Theme.primaryColor
             : hoverTint && hovered ? Theme.tint(Theme.primaryColor, 0.08)
             : Theme.inputBackground

        Behavior on color {
            ColorAnimation { duration: 120 }
        }

        Text {
            anchors.centerIn: parent
            text: segment.label
            font.pixelSize: Theme.fontSizeSmall
            font.weight: Font.DemiBold
            color: segment.selected ? "#ffffff" : Theme.textPrimary
        }

        MouseArea {
            id: segmentArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                if (segment.acting)
                    segment.clicked()
            }
        }
    }

    component FieldLabel: Text {
        font.pixelSize: Theme.fontSizeSmall
        font.weight: Font.DemiBold
        color: Theme.textSecondary
    }

    // A text field of either card; the manual card's are compact.
    component SetupField: TextField {
        id: field

        property bool compact: false

        width: parent ? parent.width : implicitWidth
        height: compact ? 34 : 44
        leftPadding: compact ? Theme.spacingSmall : Theme.spacingMedium
        rightPadding: leftPadding
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: compact ? Theme.fontSizeSmall : Theme.fontSizeMedium
        color: Theme.textPrimary
        placeholderTextColor: Theme.tint(Theme.textSecondary, 0.5)
        enabled: !setupScreen.isRegistering
        selectByMouse: true

        background: Rectangle {
            color: Theme.inputBackground
            radius: Theme.radiusSmall
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? Theme.primaryColor : Theme.borderColor
        }
    }

    // The error box and the status box.
    component NoticeBox: Rectangle {
        property color tone
        property alias text: noticeText.text
        property alias label: noticeText

        height: noticeText.implicitHeight + 2 * Theme.spacingMedium
        radius: Theme.radiusSmall
        color: Theme.tint(tone, 0.08)
        border.width: 1
        border.color: tone

        Text {
            id: noticeText
            anchors.fill: parent
            anchors.margins: Theme.spacingMedium
            // Reason phrases and provisioning errors come from the network.
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: Theme.fontSizeSmall
            color: parent.tone
        }
    }

    Column {
        id: content

        width: setupScreen.width
        spacing: 0

        Item { width: 1; height: 40 }

        Image {
            objectName: "setupAppIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            sourceSize.width: 72
            sourceSize.height: 72
            source: "qrc:/qt/qml/OrbiVoiceQml/resources/icons/app.png"
        }

        Item { width: 1; height: Theme.spacingMedium }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Brand.appName
            font.pixelSize: Theme.fontSizeHuge
            font.bold: true
            color: Theme.textPrimary
        }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Softphone"
            font.pixelSize: Theme.fontSizeMedium
            font.weight: Font.Medium
            color: Theme.primaryColor
        }

        Item { width: 1; height: Theme.spacingSmall }

        Text {
            objectName: "setupSubtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: setupScreen.editMode ? "Edit your SIP account" : "Configure your SIP account"
            font.pixelSize: Theme.fontSizeMedium
            color: Theme.textSecondary
        }

        Item { width: 1; height: Theme.spacingLarge }

        Row {
            id: tabSelector
            objectName: "setupTabSelector"
            x: Theme.spacingXLarge
            width: parent.width - 2 * Theme.spacingXLarge

            Repeater {
                model: [{ label: "Provision", name: "provisionTab" }, { label: "Manual", name: "manualTab" }]

                delegate: Segment {
                    required property int index
                    required property var modelData

                    objectName: modelData.name
                    width: tabSelector.width / 2
                    height: 40
                    label: modelData.label
                    selected: setupScreen.activeTab === index
                    hoverTint: true
                    area.enabled: !setupScreen.isRegistering
                    onClicked: {
                        setupScreen.activeTab = index
                        setupScreen.errorMessage = ""
                    }
                }
            }
        }

        Item { width: 1; height: Theme.spacingLarge }

        Rectangle {
            objectName: "provisionCard"
            x: Theme.spacingXLarge
            width: parent.width - 2 * Theme.spacingXLarge
            height: provisionColumn.implicitHeight + 2 * Theme.spacingXLarge
            visible: setupScreen.activeTab === 0
            color: Theme.surfaceColor
            radius: Theme.radiusMedium
            border.width: 1
            border.color: Theme.borderColor

            Column {
                id: provisionColumn
                anchors.fill: parent
                anchors.margins: Theme.spacingXLarge
                spacing: Theme.spacingLarge

                Text {
                    width: parent.width
                    text: "Enter your credentials. Server settings will be configured automatically."
                    wrapMode: Text.WordWrap
                    font.pixelSize: Theme.fontSizeSmall
                    color: Theme.textSecondary
                }

                Column {
                    width: parent.width
                    spacing: Theme.spacingTiny

                    FieldLabel { text: "Username" }
                    SetupField {
                        id: provUsernameField
                        objectName: "provUsernameField"
                        placeholderText: "username"
                    }
                }

                Column {
                    width: parent.width
                    spacing: Theme.spacingTiny

                    FieldLabel { text: "Password" }
                    SetupField {
                        id: provPasswordField
                        objectName: "provPasswordField"
                        placeholderText: "password"
                        echoMode: TextInput.Password
                    }
                }
            }
        }

        Rectangle {
            objectName: "manualCard"
            x: Theme.spacingXLarge
            width: parent.width - 2 * Theme.spacingXLarge
            height: manualColumn.implicitHeight + 2 * Theme.spacingXLarge
            visible: setupScreen.activeTab === 1
            color: Theme.surfaceColor
            radius: Theme.radiusMedium
            border.width: 1
            border.color: Theme.borderColor

            Column {
                id: manualColumn
                anchors.fill: parent
                anchors.margins: Theme.spacingLarge
                spacing: Theme.spacingMedium

                Column {
                    width: parent.width
                    spacing: 2

                    FieldLabel { text: "Server" }
                    SetupField {
                        id: serverField
                        objectName: "serverField"
                        compact: true
                        placeholderText: "sip.example.com"
                    }
                }

                Column {
                    width: parent.width
                    spacing: 2

                    FieldLabel { text: "Username" }
                    SetupField {
                        id: usernameField
                        objectName: "usernameField"
                        compact: true
                        placeholderText: "username"
                    }
                }

                Column {
                    width: parent.width
                    spacing: 2

                    FieldLabel { text: "Password" }
                    SetupField {
                        id: passwordField
                        objectName: "passwordField"
                        compact: true
                        placeholderText: "password"
                        echoMode: TextInput.Password
                    }
                }

                Column {
                    width: parent.width
                    spacing: 2

                    FieldLabel { text: "Display Name (optional)" }
                    SetupField {
                        id: displayNameField
                        objectName: "displayNameField"
                        compact: true
                        placeholderText: "Jane Smith"
                    }
                }

                Column {
                    width: parent.width
                    spacing: 2

                    FieldLabel { text: "Outbound Proxy (optional)" }
                    SetupField {
                        id: outboundProxyField
                        objectName: "outboundProxyField"
                        compact: true
                        placeholderText: "sip:proxy.example.com:5060"
                    }
                }

                Column {
                    width: parent.width
                    spacing: 2

                    FieldLabel { text: "Transport" }
                    Row {
                        id: transportSelector
                        width: parent.width

                        Repeater {
                            model: ["UDP", "TCP", "TLS"]

                            delegate: Segment {
                                required property string modelData

                                objectName: "transportSegment_" + modelData
                                width: transportSelector.width / 3
                                height: 32
                                label: modelData
                                selected: setupScreen.currentTransport === modelData
                                acting: !setupScreen.isRegistering
                                onClicked: setupScreen.currentTransport = modelData
                            }
                        }
                    }
                }

                Item { width: 1; height: Theme.spacingSmall }

                // Stays usable while registering.
                Item {
                    objectName: "advancedToggle"
                    width: parent.width
                    height: advancedLabel.implicitHeight + Theme.spacingSmall

                    Text {
                        id: advancedLabel
                        objectName: "advancedLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: (setupScreen.showAdvanced ? "\u25BC" : "\u25B6") + "  Advanced"
                        font.pixelSize: Theme.fontSizeSmall
                        font.weight: Font.DemiBold
                        color: Theme.primaryColor
                    }

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: setupScreen.showAdvanced = !setupScreen.showAdvanced
                    }
                }

                Column {
                    objectName: "advancedSection"
                    width: parent.width
                    spacing: Theme.spacingMedium
                    visible: setupScreen.showAdvanced

                    Column {
                        width: parent.width
                        spacing: 2

                        FieldLabel { text: "Auth Username (if different from Username)" }
                        SetupField {
                            id: authUsernameField
                            objectName: "authUsernameField"
                            compact: true
                            placeholderText: "username"
                        }
                    }

                    Column {
                        width: parent.width
                        spacing: 2

                        FieldLabel { text: "Registration Expiry (seconds)" }
                        SetupField {
                            id: regExpiryField
                            objectName: "expiryField"
                            compact: true
                            placeholderText: "300"
                            text: "300"
                            inputMethodHints: Qt.ImhDigitsOnly
                            validator: IntValidator { bottom: 30; top: 86400 }
                        }
                    }

                    Column {
                        width: parent.width
                        spacing: 2

                        FieldLabel { text: "SRTP (Media Encryption)" }
                        Row {
                            id: srtpSelector
                            width: parent.width

                            Repeater {
                                model: ["disabled", "optional", "mandatory"]

                                delegate: Segment {
                                    required property string modelData

                                    objectName: "srtpPolicy_" + modelData
                                    width: srtpSelector.width / 3
                                    height: 32
                                    label: modelData.charAt(0).toUpperCase() + modelData.slice(1)
                                    selected: setupScreen.currentSrtp === modelData
                                    acting: !setupScreen.isRegistering
                                    onClicked: setupScreen.currentSrtp = modelData
                                }
                            }
                        }
                    }
                }
            }
        }

        Item { width: 1; height: Theme.spacingLarge }

        NoticeBox {
            objectName: "setupErrorBox"
            label.objectName: "setupErrorText"
            x: Theme.spacingXLarge
            width: parent.width - 2 * Theme.spacingXLarge
            visible: setupScreen.errorMessage !== ""
            tone: Theme.dangerColor
            text: setupScreen.errorMessage
        }

        NoticeBox {
            objectName: "setupStatusBox"
            label.objectName: "setupStatusText"
            x: Theme.spacingXLarge
            width: parent.width - 2 * Theme.spacingXLarge
            visible: setupScreen.isRegistering
            tone: Theme.primaryColor
            text: SipController.statusText !== "" ? SipController.statusText : "Connecting..."
        }

        Item { width: 1; height: Theme.spacingMedium }

        // One button for both ways; its name follows the chosen way.
        Rectangle {
            id: actionButton

            readonly property bool canSubmit: !setupScreen.isRegistering
                && (setupScreen.activeTab === 0
                    ? provUsernameField.text.length > 0 && provPasswordField.text.length > 0
                    : serverField.text.length > 0 && usernameField.text.length > 0
                      && passwordField.text.length > 0)

            objectName: setupScreen.activeTab === 0 ? "provisionButton" : "registerButton"
            x: Theme.spacingXLarge
            width: parent.width - 2 * Theme.spacingXLarge
            height: 48
            radius: Theme.radiusMedium
            color: actionArea.pressed ? Theme.primaryVariant
                 : !canSubmit ? Theme.borderColor
                 : actionArea.containsMouse ? Qt.lighter(Theme.primaryColor, 1.08)
                 : Theme.primaryColor

            Behavior on color {
                ColorAnimation { duration: 150 }
            }

            Row {
                anchors.centerIn: parent
                spacing: Theme.spacingSmall

                Item {
                    objectName: "setupSpinner"
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    visible: setupScreen.isRegistering

                    Rectangle {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        radius: 9
                        color: "transparent"
                        border.width: 2
                        border.color: "#ffffff"

                        RotationAnimation on rotation {
                            from: 0
                            to: 360
                            duration: 1000
                            loops: Animation.Infinite
                            // Not while hidden: the window shows the tabs as soon as a
                            // first account is saved, before the server answers.
                            running: setupScreen.isRegistering && setupScreen.visible
                        }
                    }
                }

                Text {
                    objectName: "actionLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: setupScreen.isRegistering ? "Connecting..."
                        : setupScreen.activeTab === 0
                          ? (setupScreen.editMode ? "Re-provision & Register" : "Provision & Register")
                          : (setupScreen.editMode ? "Save Changes" : "Register")
                    font.pixelSize: Theme.fontSizeMedium
                    font.weight: Font.DemiBold
                    color: "#ffffff"
                }
            }

            MouseArea {
                id: actionArea
                anchors.fill: parent
                enabled: actionButton.canSubmit
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: setupScreen.submit()
            }
        }

        Item { width: 1; height: Theme.spacingMedium }

        // "Skip for now" on the first setup, "Cancel" while editing.
        Item {
            objectName: setupScreen.editMode ? "cancelLink" : "skipLink"
            width: parent.width
            height: 40
            visible: !setupScreen.isRegistering

            Text {
                objectName: "skipLabel"
                anchors.centerIn: parent
                text: setupScreen.editMode ? "Cancel" : "Skip for now"
                font.pixelSize: Theme.fontSizeMedium
                color: skipArea.containsMouse ? Theme.primaryColor : Theme.textSecondary

                Behavior on color {
                    ColorAnimation { duration: 120 }
                }
            }

            MouseArea {
                id: skipArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (setupScreen.editMode)
                        setupScreen.setupCancelled()
                    else
                        setupScreen.setupSkipped()
                }
            }
        }

        Item { width: 1; height: Theme.spacingXLarge }
    }
}
