// What screen readers say for the login window's controls, and the focus
// ring for keyboard users.
#include "FocusRing.h"
#include "LoginDialogWindow.h"
#include "ui_LoginDialogWindow.h"

#include <QApplication>
#include <QPushButton>

void LoginDialogWindow::setUpAccessibility()
{
    ui->lineEditUsername->setAccessibleName(tr("Username"));
    ui->lineEditPassword->setAccessibleName(tr("Password"));
    ui->pushButtonSingIn->setAccessibleName(tr("Sign in"));
    ui->pushButtonIos->setAccessibleName(tr("Get the app on the App Store"));
    ui->pushButtonAndroid->setAccessibleName(tr("Get the app on Google Play"));
    // No button answers Return by itself; the window does (keyPressEvent).
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    ui->labelForgotPassword->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

    followFocusWithRing(this);
}
