// What screen readers say for the login window's controls, and the focus
// ring for keyboard users.
#include "LoginDialogWindow.h"
#include "ui_LoginDialogWindow.h"

#include <QApplication>
#include <QFocusFrame>

void LoginDialogWindow::setUpAccessibility()
{
    ui->lineEditUsername->setAccessibleName(tr("Username"));
    ui->lineEditPassword->setAccessibleName(tr("Password"));
    ui->pushButtonSingIn->setAccessibleName(tr("Sign in"));
    ui->pushButtonIos->setAccessibleName(tr("Get the app on the App Store"));
    ui->pushButtonAndroid->setAccessibleName(tr("Get the app on Google Play"));
    ui->labelForgotPassword->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

    // The form's flat buttons draw no focus of their own; this ring follows
    // the focus so a keyboard user always sees where it is.
    auto *ring = new QFocusFrame(this);
    ring->setObjectName(QStringLiteral("focusFrame"));
    connect(qApp, &QApplication::focusChanged, ring,
            [this, ring](QWidget *, QWidget *now) { ring->setWidget(now && now->window() == this ? now : nullptr); });
}
