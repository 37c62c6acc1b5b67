#pragma once

#include <QCoreApplication>

// Scales the windows with the screen (125 % to 200 % is common on laptops)
// and picks the @2x images there. Must run before the application object
// exists; every program that shows windows calls it first.
inline void useHighDpiScaling()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}
