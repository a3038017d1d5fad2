// The yardstick of the start-up benchmark: the barest Qt Quick window of the
// same Qt, at the program's window size. Ends when its window closes.

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\n"
                    "Window { visible: true; width: 340; height: 640; title: \"Bare Qt Quick window\" }\n");
    if (engine.rootObjects().isEmpty())
        return -1;
    return QGuiApplication::exec();
}
