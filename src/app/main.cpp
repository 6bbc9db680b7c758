// tolve-print-vaskel: the program's window over its one model, until the window closes.
#include "app/views/vaskel_application.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const std::unique_ptr<vaskel::VaskelApplication> vaskel = vaskel::VaskelApplication::start(application);
    if (!vaskel) {
        return EXIT_FAILURE;
    }
    vaskel->showWindow();
    return QApplication::exec();
}
