#pragma once
// The application object of the desktop program: no exception leaves an event handler
// into Qt's event loop, where it would end the program; it ends the command instead and
// is shown in the standard error box.

#include <QApplication>

namespace folianth {

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace folianth
