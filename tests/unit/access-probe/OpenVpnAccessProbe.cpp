// Prints what the client would tell this account before starting the
// OpenVPN program beside this executable; nothing when it may start it.
#include "Platform.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::fputs(qPrintable(Platform::openVpnStartProblem()), stdout);
    return 0;
}
