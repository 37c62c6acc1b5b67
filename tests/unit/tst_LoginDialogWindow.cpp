/*
 * Drives the login window through its public calls, its child widgets found by object name, and
 * simulated keys and clicks, then checks what it emits and shows. init fills the form from a
 * metadata map and stored credentials and shows it before every test, and cleanup deletes it, so
 * each test starts from a fresh, exposed form. Tests that need other flags or fields delete and
 * rebuild the window themselves. Two frames tell the window's state apart: the login zone for the
 * form and the animation for signing in. Outgoing links are caught by an https handler registered
 * with QDesktopServices, so no real browser is opened.
 */
#include "CaretTicks.h"
#include "LoginDialogWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

// Collects the addresses the window asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Kept in the order opened, and tests compare the whole list, so a second or stray open shows
    // up.
    QList<QUrl> opened;

public slots:
    // Must be a slot, because QDesktopServices calls the handler by the method name "open" through
    // the meta-object system.
    void open(const QUrl &url) { opened.append(url); }
};

class tst_LoginDialogWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formIsFilledFromMetadataAndSettings();
    void serviceTitleIsNeverMarkup();
    void signInCapturesCredentials_data();
    void signInCapturesCredentials();
    void returnKeySignsInLikeTheButton();
    void returnNeverOpensAPage_data();
    void returnNeverOpensAPage();
    void hiddenFormKeepsNoFocus();
    void hiddenFormBlinksNoCaret_data();
    void hiddenFormBlinksNoCaret();
    void closeReportsWhetherToExit_data();
    void closeReportsWhetherToExit();
    void prepareLoginFormReturnsToTheForm();
    void linksOpenTheirAddresses_data();
    void linksOpenTheirAddresses();
    void missingLevenimFallsBackToQuicksand();

private:
    // Finds a widget by object name anywhere under the window and aborts the whole run if it is
    // missing. A renamed widget therefore fails loudly instead of leading to a null pointer.
    template<typename T> T *child(const char *name) const
    {
        T *widget = window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    // Both frames are checked, so a window that shows both or neither counts as being in neither
    // state.
    bool showsForm() const
    {
        return child<QFrame>("frameRegisterAndLoginZone")->isVisible()
            && !child<QFrame>("frameLoginAnimation")->isVisible();
    }
    bool showsSigningIn() const
    {
        return !child<QFrame>("frameRegisterAndLoginZone")->isVisible()
            && child<QFrame>("frameLoginAnimation")->isVisible();
    }

    // Reset in init; some tests edit it and refill the form through prepareLoginForm.
    StartupData metadata;
    // Created in init or rebuilt by a test, and deleted in cleanup.
    LoginDialogWindow *window = nullptr;
};

void tst_LoginDialogWindow::init()
{
    // The window reads its title and link targets from these keys; the links point at localhost,
    // so an unexpected open reaches no outside site.
    metadata = {{"app_title", "Velmora Test"},
                {"signup", "https://localhost/signup?src=client"},
                {"forgot_password", "https://localhost/reset"},
                {"download", "https://localhost/download"}};
    window = new LoginDialogWindow;
    // Stored username and password with remember-me on, the state that
    // formIsFilledFromMetadataAndSettings expects.
    window->prepareLoginForm(metadata, QStringLiteral("stored@example.test"), QStringLiteral("secret"), true);
    window->show();
    // Waiting until the window is exposed gives the visibility checks in each test a window that
    // is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void tst_LoginDialogWindow::cleanup()
{
    delete window;
    window = nullptr;
}

void tst_LoginDialogWindow::formIsFilledFromMetadataAndSettings()
{
    QVERIFY(showsForm());
    QCOMPARE(window->windowTitle(), QStringLiteral("Velmora Test"));
    QCOMPARE(child<QLabel>("labelAppName")->text(), QStringLiteral("Velmora Test"));
    QCOMPARE(child<QLineEdit>("lineEditUsername")->text(), QStringLiteral("stored@example.test"));
    QCOMPARE(child<QLineEdit>("lineEditPassword")->text(), QStringLiteral("secret"));
    QCOMPARE(child<QLineEdit>("lineEditPassword")->echoMode(), QLineEdit::Password);
    QVERIFY(child<QCheckBox>("checkBoxRemeberMe")->isChecked());
    QVERIFY(window->isRememberMeChecked());
    // Only the window-type bits are compared, so hint flags don't matter; the window must be a
    // plain top-level window.
    QCOMPARE(window->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    // Nothing is captured until the user signs in.
    QVERIFY(window->getLoginData().isEmpty());
}

void tst_LoginDialogWindow::serviceTitleIsNeverMarkup()
{
    // Tags that would show bold text and an image if the label treated the title as markup.
    const QString title = QStringLiteral("<b>Bold</b> <img src=\"x\">");
    metadata["app_title"] = title;
    window->prepareLoginForm(metadata, QString(), QString(), false);
    auto *label = child<QLabel>("labelAppName");
    QCOMPARE(label->text(), title);
    // Rich text when told, or when QLabel guesses that the text is markup.
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    QVERIFY(!rich);
}

void tst_LoginDialogWindow::signInCapturesCredentials_data()
{
    QTest::addColumn<QString>("typedUser");
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<QString>("sentUser");
    QTest::addColumn<QString>("sentPassword");

    QTest::newRow("plain") << "alice@example.test"
                           << "pw"
                           << "alice@example.test"
                           << "pw";
    // Blanks are sent as typed; neither field is trimmed.
    QTest::newRow("blanks kept") << "  alice  "
                                 << " p w "
                                 << "  alice  "
                                 << " p w ";
    // Line feeds are removed wherever they are, and nothing else is changed.
    QTest::newRow("line feeds removed") << "bob\n"
                                        << "p\na\ns\ns\n"
                                        << "bob"
                                        << "pass";
    QTest::newRow("inner line feed only") << "a\nb c"
                                          << "x"
                                          << "ab c"
                                          << "x";
    // Clicking the button sends even empty fields; Return needs both fields, as
    // returnNeverOpensAPage shows.
    QTest::newRow("empty fields are sent") << ""
                                           << ""
                                           << ""
                                           << "";
}

void tst_LoginDialogWindow::signInCapturesCredentials()
{
    QFETCH(QString, typedUser);
    QFETCH(QString, typedPassword);
    QFETCH(QString, sentUser);
    QFETCH(QString, sentPassword);

    QSignalSpy requests(window, &LoginDialogWindow::makeLoginRequest);
    child<QLineEdit>("lineEditUsername")->setText(typedUser);
    child<QLineEdit>("lineEditPassword")->setText(typedPassword);
    // Cleared just before the click, to show the window reports the box's state at sign-in time
    // and not its initial state.
    child<QCheckBox>("checkBoxRemeberMe")->setChecked(false);
    QTest::mouseClick(child<QPushButton>("pushButtonSingIn"), Qt::LeftButton);

    QCOMPARE(requests.count(), 1);
    const QMap<QString, QString> expected {{"username", sentUser}, {"password", sentPassword}};
    QCOMPARE(window->getLoginData(), expected);
    QVERIFY(!window->isRememberMeChecked());
    QVERIFY(showsSigningIn());
}

void tst_LoginDialogWindow::returnKeySignsInLikeTheButton()
{
    QSignalSpy requests(window, &LoginDialogWindow::makeLoginRequest);
    // The window must be active for the key to reach the focused field.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *password = child<QLineEdit>("lineEditPassword");
    password->setFocus();
    password->setText(QStringLiteral("typed"));
    // Sent through the window, as the keyboard would; the shortcut animates
    // a click, which lands a moment later.
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);

    // QTRY_COMPARE runs the event loop until the delayed click lands or the wait times out.
    QTRY_COMPARE(requests.count(), 1);
    // The username is still the stored value that init filled in.
    const QMap<QString, QString> expected {{"username", "stored@example.test"}, {"password", "typed"}};
    QCOMPARE(window->getLoginData(), expected);
    QVERIFY(showsSigningIn());
}

void tst_LoginDialogWindow::returnNeverOpensAPage_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("focus"); // empty: as the window was shown
    QTest::addColumn<bool>("signsIn");

    // With both fields filled the window gives the focus to the password field, and with an empty
    // user to the user field; the else branch of the test checks this.
    QTest::newRow("fresh, remembered") << "stored@example.test"
                                       << "secret" << QString() << true;
    QTest::newRow("fresh, empty") << ""
                                  << "" << QString() << false;
    QTest::newRow("fresh, password missing") << "stored@example.test"
                                             << "" << QString() << false;
    QTest::newRow("user field") << "a@example.test"
                                << "p"
                                << "lineEditUsername" << true;
    QTest::newRow("password field") << "a@example.test"
                                    << "p"
                                    << "lineEditPassword" << true;
    // Focus on a link button: Return must still sign in, not press the button and open its page.
    QTest::newRow("on Create account") << "a@example.test"
                                       << "p"
                                       << "pushButtonCreateAccount" << true;
    // Without credentials Return does nothing, even on a link button.
    QTest::newRow("on Create account, empty") << ""
                                              << ""
                                              << "pushButtonCreateAccount" << false;
    QTest::newRow("on the App Store badge") << "a@example.test"
                                            << "p"
                                            << "pushButtonIos" << true;
}

// A field with the focus blinks its caret on a timer even in a hidden
// window, waking the client twice a second all day: hidden, the form lets
// go of the focus, and shown again it takes it back.
void tst_LoginDialogWindow::hiddenFormKeepsNoFocus()
{
    // With empty fields the focus goes to the user field once the window is active.
    window->prepareLoginForm(metadata, QString(), QString(), false);
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *user = child<QLineEdit>("lineEditUsername");
    QCOMPARE(QApplication::focusWidget(), user);

    window->hide();
    QVERIFY(!user->hasFocus());
    // The window's own focus widget is cleared too, not only the application's.
    QCOMPARE(window->focusWidget(), nullptr);

    // Refilled while hidden (as after signing in), it still holds no focus.
    window->prepareLoginForm(metadata, QString(), QString(), false);
    QCOMPARE(window->focusWidget(), nullptr);
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Shown again, the window gives the focus back to the user field.
    QCOMPARE(QApplication::focusWidget(), user);
}

void tst_LoginDialogWindow::hiddenFormBlinksNoCaret_data()
{
    QTest::addColumn<bool>("activated");
    QTest::newRow("window activated") << true;
    // As when the desktop keeps the keyboard with the program that had it.
    QTest::newRow("window never activated") << false;
}

// However the form was shown, its caret stops blinking when it is hidden
// and blinks again when it is back.
void tst_LoginDialogWindow::hiddenFormBlinksNoCaret()
{
    QFETCH(bool, activated);
    // Rebuilt so this row's flags apply to a window that has never been shown.
    delete window;
    window = new LoginDialogWindow;
    // Qt's offscreen platform activates every window it shows but a tool
    // tip; as one, the form shows as on a desktop that keeps the keyboard
    // with another program: the dialog tells its field it has the focus,
    // and the window never gains or loses it.
    if (!activated)
        window->setWindowFlags(Qt::ToolTip);
    window->prepareLoginForm(metadata, QString(), QString(), false);
    auto *caret = new CaretTicks(child<QLineEdit>("lineEditUsername"));
    // Shows the window and, in the activated row only, makes it active and waits. The same lambda
    // is used for both showings.
    const auto show = [this, activated] {
        window->show();
        if (activated) {
            QApplication::setActiveWindow(window);
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
    };
    show();
    // The caret must be seen blinking before the hide, so a zero count afterwards means hiding
    // stopped it, not that it never started.
    QTRY_VERIFY(caret->count() > 0);

    window->hide();
    // Events left over from the hide are handled before the count is reset, so a blink already
    // queued is not counted against the hidden form.
    QCoreApplication::processEvents();
    caret->reset();
    // Three periods of a blinking caret.
    QTest::qWait(3 * QApplication::cursorFlashTime() / 2);
    QCOMPARE(caret->count(), 0);

    show();
    QTRY_VERIFY(caret->count() > 0);
}

// Return signs in from anywhere in the form (or does nothing without both
// fields) and never opens a web page, whatever has the focus.
void tst_LoginDialogWindow::returnNeverOpensAPage()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, focus);
    QFETCH(bool, signsIn);

    // Rebuilt with this row's fields, so the first focus is the one the window picks for them.
    delete window;
    window = new LoginDialogWindow;
    window->prepareLoginForm(metadata, user, password, false);
    UrlCatcher catcher;
    // Any https page the window asks to open lands in the catcher. The scope guard removes the
    // handler even when a failed check returns early.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
    QSignalSpy requests(window, &LoginDialogWindow::makeLoginRequest);
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // With a named target the focus is moved there as Tab would move it; otherwise the test first
    // checks where the window put it.
    if (!focus.isEmpty())
        child<QWidget>(focus.toLatin1().constData())->setFocus(Qt::TabFocusReason);
    else
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(user.isEmpty() ? "lineEditUsername" : "lineEditPassword"));

    // Both the main Return key and the keypad Enter key are sent, yet a signing-in row still
    // expects exactly one request, so the second key must not send again.
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    QTest::keyClick(window->windowHandle(), Qt::Key_Enter);
    // A fixed wait, because the test must also see that no late request is sent and no page is
    // opened.
    QTest::qWait(100);
    QCOMPARE(requests.count(), signsIn ? 1 : 0);
    QCOMPARE(catcher.opened, QList<QUrl>());
    QCOMPARE(showsSigningIn(), signsIn);
    if (signsIn) {
        const QMap<QString, QString> expected {{"username", user}, {"password", password}};
        QCOMPARE(window->getLoginData(), expected);
    }
}

void tst_LoginDialogWindow::closeReportsWhetherToExit_data()
{
    // signInFirst clicks the sign-in button before closing; useEscape closes with Escape instead
    // of close().
    QTest::addColumn<bool>("signInFirst");
    QTest::addColumn<bool>("useEscape");
    QTest::addColumn<bool>("needExit");

    QTest::newRow("close before sign-in") << false << false << true;
    QTest::newRow("close after sign-in") << true << false << false;
    QTest::newRow("escape before sign-in") << false << true << true;
}

void tst_LoginDialogWindow::closeReportsWhetherToExit()
{
    QFETCH(bool, signInFirst);
    QFETCH(bool, useEscape);
    QFETCH(bool, needExit);

    if (signInFirst) {
        QTest::mouseClick(child<QPushButton>("pushButtonSingIn"), Qt::LeftButton);
        QVERIFY(!window->getLoginData().isEmpty());
    }
    QSignalSpy quits(window, &LoginDialogWindow::quitAction);
    // The QPointer becomes null if the window is deleted when it closes, so the check below shows
    // it survives.
    QPointer<LoginDialogWindow> alive(window);
    if (useEscape) {
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Escape);
    } else {
        window->close();
    }

    QCOMPARE(quits.count(), 1);
    // The first argument says whether the application should exit: yes while the form is showing,
    // no once a sign-in has started.
    QCOMPARE(quits.at(0).at(0).toBool(), needExit);
    QVERIFY(alive);
    QVERIFY(!window->isVisible());
    // Closing drops the captured credentials, even after a sign-in.
    QVERIFY(window->getLoginData().isEmpty());
}

void tst_LoginDialogWindow::prepareLoginFormReturnsToTheForm()
{
    QTest::mouseClick(child<QPushButton>("pushButtonSingIn"), Qt::LeftButton);
    QVERIFY(showsSigningIn());

    // Refilled while signing in, the window goes back to the form with the new values and
    // remember-me off.
    window->prepareLoginForm(metadata, QStringLiteral("other"), QString(), false);
    QVERIFY(showsForm());
    // The animation frame is moved back to (0, 132).
    QCOMPARE(child<QFrame>("frameLoginAnimation")->pos(), QPoint(0, 132));
    QCOMPARE(child<QLineEdit>("lineEditUsername")->text(), QStringLiteral("other"));
    QVERIFY(child<QLineEdit>("lineEditPassword")->text().isEmpty());
    QVERIFY(!child<QCheckBox>("checkBoxRemeberMe")->isChecked());

    // The window wants the application to exit again if closed now.
    QSignalSpy quits(window, &LoginDialogWindow::quitAction);
    window->close();
    QCOMPARE(quits.count(), 1);
    QCOMPARE(quits.at(0).at(0).toBool(), true);
}

void tst_LoginDialogWindow::linksOpenTheirAddresses_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QUrl>("expected");

    // Both store buttons open the same download address.
    QTest::newRow("create account") << "pushButtonCreateAccount" << QUrl("https://localhost/signup?src=client");
    QTest::newRow("app store") << "pushButtonIos" << QUrl("https://localhost/download");
    QTest::newRow("google play") << "pushButtonAndroid" << QUrl("https://localhost/download");
    QTest::newRow("forgot password") << "labelForgotPassword" << QUrl("https://localhost/reset");
}

void tst_LoginDialogWindow::linksOpenTheirAddresses()
{
    QFETCH(QString, control);
    QFETCH(QUrl, expected);

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // Buttons are clicked; the forgot-password control is a label, so its link signal is emitted
    // directly.
    if (auto *button = window->findChild<QPushButton *>(control)) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        // The label reports its own anchor; the window opens the stored address.
        auto *label = child<QLabel>("labelForgotPassword");
        QVERIFY(QMetaObject::invokeMethod(label, "linkActivated", Q_ARG(QString, "#forgot_your_password")));
    }
    // Removed before comparing, so a failed check cannot leave the handler pointing at a catcher
    // that no longer exists once the function returns.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QCOMPARE(catcher.opened, QList<QUrl> {expected});
}

// The two labels that ask for "Levenim MT" get the bundled Quicksand where
// that font is missing, on every system alike.
void tst_LoginDialogWindow::missingLevenimFallsBackToQuicksand()
{
    // With the font installed, the fallback cannot be seen, so the test is skipped.
    if (QFontDatabase().families().contains(QStringLiteral("Levenim MT")))
        QSKIP("this machine has Levenim MT");
    for (const char *name : {"labelAppName", "labelSecureSince"}) {
        QLabel *label = child<QLabel>(name);
        // The requested family stays as set, while QFontInfo reports the family actually used to
        // draw the text.
        QCOMPARE(label->font().family(), QStringLiteral("Levenim MT"));
        QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Quicksand"));
    }
}

QTEST_MAIN(tst_LoginDialogWindow)
#include "tst_LoginDialogWindow.moc"
