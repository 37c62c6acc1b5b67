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
    // No button answers Return by itself; the window does (keyPressEvent),
    // which also knows when there is nothing to sign in with. The sign-in
    // button's Return shortcut would click it even with empty fields, and a
    // moment late, after an Enter may already have signed in.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    ui->pushButtonSingIn->setShortcut(QKeySequence());
    ui->labelForgotPassword->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

    followFocusWithRing(this);
}
