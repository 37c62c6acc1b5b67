/*
 * Defines the screenshot scenes. Each VELMORA_SHOT pairs a scene name with a lambda that builds
 * one window, puts it into a chosen state and hands it to Shots::save under that name in the given
 * folder. The login scenes share sampleMetadata and the same filled-in credentials, and the update
 * scenes share version 1.1.0. Several scenes reach inner widgets by object name through findChild
 * and dereference the result directly, so renaming those widgets in the dialogs makes these
 * lookups return null.
 */
#include "Shots.h"

#include "LoginDialogWindow.h"
#include "NewUpdateDialogWindow.h"
#include "StartupWindow.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// Metadata the login form is prepared with; all of its links point at localhost.
StartupData sampleMetadata()
{
    return {{"app_title", "Velmora VPN"},
            {"signup", "https://localhost/signup"},
            {"forgot_password", "https://localhost/reset"},
            {"download", "https://localhost/download"}};
}

} // namespace

VELMORA_SHOT("startup", [](const QString &dir) {
    StartupWindow window;
    Shots::save(&window, dir, "startup");
});

VELMORA_SHOT("login-form", [](const QString &dir) {
    LoginDialogWindow window;
    window.prepareLoginForm(sampleMetadata(), QStringLiteral("alice@example.test"), QStringLiteral("secret"), true);
    Shots::save(&window, dir, "login-form");
});

VELMORA_SHOT("login-signing-in", [](const QString &dir) {
    LoginDialogWindow window;
    window.prepareLoginForm(sampleMetadata(), QStringLiteral("alice@example.test"), QStringLiteral("secret"), true);
    // The window is shown before the click, and save runs right after it, so the image is the form
    // in the moment after sign-in starts.
    window.show();
    window.findChild<QPushButton *>(QStringLiteral("pushButtonSingIn"))->click();
    Shots::save(&window, dir, "login-signing-in");
});

VELMORA_SHOT("update-offer", [](const QString &dir) {
    NewUpdateDialogWindow dialog;
    dialog.setVersion(QStringLiteral("1.1.0"));
    Shots::save(&dialog, dir, "update-offer");
});

VELMORA_SHOT("update-packaged", [](const QString &dir) {
    NewUpdateDialogWindow dialog;
    dialog.setVersion(QStringLiteral("1.1.0"));
    // The offer of the client the Linux package installs.
    dialog.offerThroughPackageManager(QStringLiteral("https://www2.velmora.test/download"));
    Shots::save(&dialog, dir, "update-packaged");
});

VELMORA_SHOT("update-download", [](const QString &dir) {
    NewUpdateDialogWindow dialog;
    dialog.setVersion(QStringLiteral("1.1.0"));
    // The progress page as the download shows it, without a transfer.
    dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->hide();
    dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidgetUpdateWindow"))->setCurrentIndex(1);
    // 4200000 of 10000000 is a ratio of 0.42, so the bar sits a little under half if the dialog
    // displays that ratio.
    dialog.downloadProgress(4200000, 10000000);
    Shots::save(&dialog, dir, "update-download");
});

VELMORA_SHOT("login-focus-sign-in", [](const QString &dir) {
    LoginDialogWindow window;
    window.prepareLoginForm(sampleMetadata(), QStringLiteral("alice@example.test"), QStringLiteral("secret"), true);
    window.show();
    window.activateWindow();
    // Offscreen windows may never report active; the focus ring shows either way.
    (void)QTest::qWaitForWindowActive(&window);
    // TabFocusReason is the reason keyboard navigation gives, which is what makes the style draw a
    // focus ring on the button.
    window.findChild<QWidget *>(QStringLiteral("pushButtonSingIn"))->setFocus(Qt::TabFocusReason);
    Shots::save(&window, dir, "login-focus-sign-in");
});
