// tolve-print-vaskel: the program's window over its one model, until the window closes.
#include "app/views/window/vaskel_application.h"
#include "localization/vaskel_qa_workspace.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Said before anything is read or written, so that nobody mistakes the usual data folder for
    // the QA folder they asked for.
    if (const std::optional<QString> ignored = vaskel::VaskelQAWorkspace::ignoredOptionMessage()) {
        std::fprintf(stderr, "%s\n", ignored->toUtf8().constData());
    }
    QApplication application(argc, argv);
    const std::unique_ptr<vaskel::VaskelApplication> vaskel = vaskel::VaskelApplication::start(application);
    if (!vaskel) {
        return EXIT_FAILURE;
    }
    vaskel->showWindow();
    return QApplication::exec();
}
