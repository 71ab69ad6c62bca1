#include "brenlo.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CBrenloApp program;
    program.InitInstance();
    return 0;
}
