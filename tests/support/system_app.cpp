#include "tests/support/system_app.h"

#include <QApplication>

namespace tonkelin::test {

SystemApp::SystemApp() : app(std::make_unique<App>(Environment{provider, ticks, placement})) {
    app->Form_Load();
    QApplication::setActiveWindow(&app->form());
}

}  // namespace tonkelin::test
