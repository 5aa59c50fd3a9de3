// The yardstick for start-up: an empty Qt window of Tonkelin's size, with a title, shown
// at once.
#include <QApplication>
#include <QWidget>

#include "bench/stamps.h"

int main(int argc, char* argv[]) {
    tonkelin::bench::stamp("main");
    QApplication application(argc, argv);
    tonkelin::bench::stamp("application");
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(624, 97);
    tonkelin::bench::stamp("window");
    window.show();
    tonkelin::bench::stamp("shown");
    return application.exec();
}
