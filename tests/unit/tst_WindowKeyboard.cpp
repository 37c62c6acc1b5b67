// The main window with the keyboard alone: keys go to whatever has the focus.
#include "MainDialogWindow.h"
#include "WindowStates.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

namespace {

// Sends the key to whatever widget has the focus at that moment, so each press follows focus moves
// made by earlier keys.
void press(Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget(), key);
}

// Builds the named state and returns it only if it is a MainDialogWindow that becomes the active
// window; otherwise it returns null and the unique_ptr deletes what was built.
std::unique_ptr<MainDialogWindow> activeMainWindow(const QString &state)
{
    std::unique_ptr<QWidget> built = WindowStates::build(state);
    auto *window = qobject_cast<MainDialogWindow *>(built.get());
    if (!window)
        return nullptr;
    // Ownership passes from built to main here; without release, both would delete the same
    // window.
    built.release();
    std::unique_ptr<MainDialogWindow> main(window);
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main.get()))
        return nullptr;
    return main;
}

} // namespace

// Stands in for the browser: QDesktopServices hands https URLs to open, which records them.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

class tst_WindowKeyboard : public QObject
{
    Q_OBJECT

private slots:
    // Starting at row 0, two Down presses reach row 2, and Return there must both choose that
    // server and disconnect, once each.
    void returnChoosesTheServerRow()
    {
        auto window = activeMainWindow(QStringLiteral("main/all-servers"));
        QVERIFY(window);
        auto *table = window->findChild<QTableWidget *>(QStringLiteral("tableWidgetAllServers"));
        table->setFocus(Qt::TabFocusReason);
        table->setCurrentCell(0, 1);
        QSignalSpy chosen(window.get(), &MainDialogWindow::currentServerChoosed);
        QSignalSpy stop(window.get(), &MainDialogWindow::tryToDisconect);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(table->currentRow(), 2);
        press(Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(stop.count(), 1);
        const WindowStates::SampleServer third = WindowStates::sampleServers().at(2);
        // The title joins the server's name and host with a slash.
        QCOMPARE(window->getCurrentServerTitle(), third.name + QLatin1Char('/') + third.host);
        QCOMPARE(window->findChild<QTabWidget *>(QStringLiteral("tabWidgetServers"))->currentIndex(), 0);
        // The focus waits on the round button, where Space connects.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("pushButtonConnect"));
        QSignalSpy connect(window.get(), &MainDialogWindow::tryToConnect);
        press(Qt::Key_Space);
        QCOMPARE(connect.count(), 1);
    }

    void spaceFlipsASwitchAndTheFocusStaysOnIt()
    {
        auto window = activeMainWindow(QStringLiteral("main/settings"));
        QVERIFY(window);
        auto *pages = window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetAutorun"));
        const bool wasOn = pages->currentIndex() == 0;
        // The focus goes to the button on the visible page, the one shown for the current state.
        pages->currentWidget()->findChild<QPushButton *>()->setFocus(Qt::TabFocusReason);
        QSignalSpy saved(window.get(), &MainDialogWindow::saveSettingsAction);
        press(Qt::Key_Space);
        QCOMPARE(saved.count(), 1);
        // One Space both saves the settings and turns autorun to the opposite of its starting
        // value.
        QCOMPARE(window->getSettings().value(QStringLiteral("autorun")), !wasOn);
        // The other state's button has the focus, so Space flips it back.
        QCOMPARE(QApplication::focusWidget()->parentWidget(), pages->currentWidget());
        QCOMPARE(QApplication::focusWidget()->accessibleName(),
                 wasOn ? QStringLiteral("Run on startup: off") : QStringLiteral("Run on startup: on"));
        press(Qt::Key_Space);
        QCOMPARE(window->getSettings().value(QStringLiteral("autorun")), wasOn);
    }

    void returnOnMenuRowsActsLikeAClick()
    {
        auto window = activeMainWindow(QStringLiteral("main/current-server"));
        QVERIFY(window);
        UrlCatcher catcher;
        // With https routed to the catcher, Help opens no browser; the handler is removed before
        // the comparison so a failing check does not leave it set.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        auto *menu = window->findChild<QListWidget *>(QStringLiteral("listWidgetMenuItems"));
        menu->setFocus(Qt::TabFocusReason);
        menu->setCurrentRow(4); // Help
        press(Qt::Key_Return);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls, QList<QUrl>({QUrl(QStringLiteral("https://localhost/support"))}));

        QSignalSpy stop(window.get(), &MainDialogWindow::tryToDisconect);
        QSignalSpy quit(window.get(), &MainDialogWindow::quitAction);
        auto *logOut = window->findChild<QListWidget *>(QStringLiteral("listWidgetLogOut"));
        logOut->setFocus(Qt::TabFocusReason);
        // Return on the log-out row disconnects and asks to quit, with false as the quit signal's
        // first argument.
        logOut->setCurrentRow(0);
        press(Qt::Key_Return);
        QCOMPARE(stop.count(), 1);
        QCOMPARE(quit.count(), 1);
        QCOMPARE(quit.first().first().toBool(), false);
    }

    // The ring is for keyboard users: a key brings it, a click takes it away.
    void focusRingFollowsTheKeyboardOnly()
    {
        auto window = activeMainWindow(QStringLiteral("main/current-server"));
        QVERIFY(window);
        auto *ring = window->findChild<QWidget *>(QStringLiteral("focusRing"));
        QVERIFY(ring);
        // Whatever key came before belongs to another test's window.
        QTest::mouseClick(window->findChild<QTabWidget *>(QStringLiteral("tabWidgetServers"))->tabBar(),
                          Qt::LeftButton);
        QTRY_VERIFY(!ring->isVisible());

        // Tab after a click must bring the ring back.
        press(Qt::Key_Tab);
        QTRY_VERIFY(ring->isVisible());
        QWidget *focused = QApplication::focusWidget();
        // The focused widget's rectangle, mapped into window coordinates, must lie inside the
        // ring's geometry.
        QVERIFY(ring->geometry().contains(QRect(focused->mapTo(window.get(), QPoint(0, 0)), focused->size())));

        QTest::mouseClick(window->findChild<QTabWidget *>(QStringLiteral("tabWidgetServers"))->tabBar(),
                          Qt::LeftButton);
        QTRY_VERIFY(!ring->isVisible());
    }
};

QTEST_MAIN(tst_WindowKeyboard)
#include "tst_WindowKeyboard.moc"
