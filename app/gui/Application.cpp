/*
 * Each event Qt delivers runs inside RunCommand; if its handler throws, handled is never assigned
 * and notify returns false.
 */
#include "app/gui/Application.h"

#include "app/gui/Shell.h"

namespace folianth {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    RunCommand([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace folianth
