import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrbiVoiceQml 1.0
import "../brand_config.js" as Brand

ApplicationWindow {
    id: root
    visible: true
    width: 340
    height: 640
    minimumWidth: 300
    minimumHeight: 540
    title: Brand.appName
    color: Theme.backgroundColor
}
