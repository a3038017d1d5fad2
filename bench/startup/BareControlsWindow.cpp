// The like-for-like yardstick of the start-up benchmark: an application window
// of Qt Quick Controls in the default style, with one button, at the
// program's window size. The program's window is such a window (every QML
// file of it imports QtQuick.Controls), so this is what any Qt Quick Controls
// program of the same Qt pays before its own content. Ends when its window
// closes.

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "import QtQuick.Controls\n"
                    "ApplicationWindow {\n"
                    "    visible: true; width: 340; height: 640; title: \"Bare Qt Quick Controls window\"\n"
                    "    Button { anchors.centerIn: parent; text: \"Call\" }\n"
                    "}\n");
    if (engine.rootObjects().isEmpty())
        return -1;
    return QGuiApplication::exec();
}
