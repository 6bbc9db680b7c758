// tolve-print-vaskel: the program's window over its one model, until the window closes.
#include "app/views/vaskel_application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    vaskel::VaskelApplication vaskel(application);
    vaskel.showWindow();
    return QApplication::exec();
}
