#include "LoginDialogWindow.h"
#include "UnseenCaret.h"
#include "WebAddress.h"
#include "ui_LoginDialogWindow.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QUrl>

LoginDialogWindow::LoginDialogWindow(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LoginDialogWindow)
    , rememberMe(false)
    , needExit(false)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window);
    // The title comes from the service and is never markup.
    ui->labelAppName->setTextFormat(Qt::PlainText);
    setUpAccessibility();
}

LoginDialogWindow::~LoginDialogWindow()
{
    delete ui;
}

void LoginDialogWindow::prepareLoginForm(const StartupData &metadata, const QString &username, const QString &password,
                                         bool remember)
{
    appTitle = metadata.value(QStringLiteral("app_title"));
    signupUrl = metadata.value(QStringLiteral("signup"));
    forgotPasswordUrl = metadata.value(QStringLiteral("forgot_password"));
    // The metadata has one download page for both stores.
    iosAppUrl = metadata.value(QStringLiteral("download"));
    androidAppUrl = metadata.value(QStringLiteral("download"));
    enteredUser = username;
    enteredPassword = password;
    rememberMe = remember;
    needExit = true;

    applyFonts();
    ui->frameLoginAnimation->hide();
    ui->frameLoginAnimation->move(0, 132);
    showLoginForm();

    setWindowTitle(appTitle);
    setWindowIcon(QIcon(QStringLiteral(":/resources/common/images/logo_update.png")));
    ui->labelAppName->setText(appTitle);
    ui->lineEditUsername->setText(enteredUser);
    ui->lineEditPassword->setText(enteredPassword);
    ui->checkBoxRemeberMe->setChecked(rememberMe);
    // A hidden form takes the focus when it is shown.
    if (isVisible())
        focusFirstField();
}

void LoginDialogWindow::focusFirstField()
{
    // The form opens where typing goes next, never on a button that opens a page.
    if (ui->lineEditUsername->text().isEmpty())
        ui->lineEditUsername->setFocus(Qt::OtherFocusReason);
    else
        ui->lineEditPassword->setFocus(Qt::OtherFocusReason);
}

void LoginDialogWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    focusFirstField();
}

QMap<QString, QString> LoginDialogWindow::getLoginData() const
{
    return loginCredentials;
}

bool LoginDialogWindow::isRememberMeChecked() const
{
    return rememberMe;
}

void LoginDialogWindow::reject()
{
    close();
}

void LoginDialogWindow::closeEvent(QCloseEvent *event)
{
    // The window is never destroyed while the application runs.
    event->ignore();
    hide();
    loginCredentials.clear();
    emit quitAction(needExit);
}

void LoginDialogWindow::hideEvent(QHideEvent *event)
{
    // A field keeps its blinking caret, and with it a timer, for as long
    // as it has the focus, seen or not; the next form sets the focus again.
    stopUnseenCaret(this);
    if (QWidget *field = focusWidget())
        field->clearFocus();
    QDialog::hideEvent(event);
}

void LoginDialogWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    // Nothing to sign in with yet, or signing in already.
    if (ui->lineEditUsername->text().isEmpty() || ui->lineEditPassword->text().isEmpty()
        || !ui->frameRegisterAndLoginZone->isVisible())
        return;
    on_pushButtonSingIn_clicked();
}

void LoginDialogWindow::on_pushButtonSingIn_clicked()
{
    showSigningIn();
    // A pasted value may carry a line feed; blanks are part of what was typed.
    enteredUser = ui->lineEditUsername->text().remove(QLatin1Char('\n'));
    enteredPassword = ui->lineEditPassword->text().remove(QLatin1Char('\n'));
    rememberMe = ui->checkBoxRemeberMe->isChecked();
    loginCredentials.insert(QStringLiteral("username"), enteredUser);
    loginCredentials.insert(QStringLiteral("password"), enteredPassword);
    needExit = false;
    emit makeLoginRequest();
}

void LoginDialogWindow::on_pushButtonIos_clicked()
{
    openWebAddress(iosAppUrl);
}

void LoginDialogWindow::on_labelForgotPassword_linkActivated(const QString &link)
{
    Q_UNUSED(link);
    openWebAddress(forgotPasswordUrl);
}

void LoginDialogWindow::on_pushButtonAndroid_clicked()
{
    openWebAddress(androidAppUrl);
}

void LoginDialogWindow::on_pushButtonCreateAccount_clicked()
{
    openWebAddress(signupUrl);
}

void LoginDialogWindow::applyFonts()
{
    QFontDatabase::addApplicationFont(QStringLiteral(":/resources/common/fonts/Quicksand-Regular.ttf"));
    // The bundled file's family is "Quicksand"; the forms ask for the
    // family by its medium name, so map it rather than fall back to another face.
    QFont::insertSubstitution(QStringLiteral("Quicksand Medium"), QStringLiteral("Quicksand"));
    // The title and the tagline ask for "Levenim MT", which few machines have
    // (Windows without Office lacks it, and so do Wine and Linux). Where it
    // is missing they use the bundled Quicksand, not whatever the system
    // happens to pick.
    QFont::insertSubstitution(QStringLiteral("Levenim MT"), QStringLiteral("Quicksand"));
    // Weight 3 on Qt's 0..99 scale.
    const QFont font(QStringLiteral("Quicksand Medium"), 12, 3, false);
    const QList<QWidget *> widgets {
        ui->labelAppLogo,        ui->labelOrSingIn,    ui->labelSingingIn,          ui->labelTryMobileApp,
        ui->labelForgotPassword, ui->pushButtonSingIn, ui->pushButtonCreateAccount, ui->lineEditPassword,
        ui->lineEditUsername,    ui->checkBoxRemeberMe};
    for (QWidget *widget : widgets)
        widget->setFont(font);
}

void LoginDialogWindow::showLoginForm()
{
    ui->frameLoginAnimation->hide();
    ui->frameRegisterAndLoginZone->show();
}

void LoginDialogWindow::showSigningIn()
{
    ui->frameRegisterAndLoginZone->hide();
    ui->frameLoginAnimation->show();
}
