// The whole client driven by the keyboard alone, as a user without a mouse
// would: every key goes to whatever has the focus. Sign in, open "All
// servers", choose a server, connect and disconnect through the real
// OpenVPN of the VPN testbed; at every step the focus ring shows where the
// focus is.
#include "AppCore.h"
#include "ClientDriver.h"
#include "DevService.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <cstdio>

using namespace ClientDriver;

namespace {

const char demoUser[] = "demo@velmora.test";
const char demoPassword[] = "velmora-demo";

QWidget *focus()
{
    return QApplication::focusWidget();
}

// A key press and release where the focus is, as a keyboard sends it.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = focus() ? focus() : QApplication::activeWindow();
    QTest::keyClick(target, key, modifiers);
    QTest::qWait(20);
}

// Presses Tab until the focus is on a widget that passes the check; false
// if a whole round of the window's focus chain passes without it.
template<typename Check> bool tabTo(Check check)
{
    for (int i = 0; i < 60; ++i) {
        if (focus() && check(focus()))
            return true;
        press(Qt::Key_Tab);
    }
    return false;
}

// Whether the window's focus ring is shown around the focus widget, all of
// it inside the window and above the other widgets.
bool focusShown(QWidget *window)
{
    QWidget *now = focus();
    auto *ring = window->findChild<QWidget *>(QStringLiteral("focusRing"));
    if (!now || !ring || !ring->isVisible() || ring->parentWidget() != window)
        return false;
    const QRect target(now->mapTo(window, QPoint(0, 0)), now->size());
    const bool around = ring->geometry().contains(target & window->rect());
    const bool onTop = window->children().last() == ring;
    return around && onTop && ring->visibleRegion().boundingRect() == ring->rect();
}

bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class tst_KeyboardClient : public QObject
{
    Q_OBJECT

private slots:
    void keyboardOnly()
    {
        if (!qEnvironmentVariableIsSet("VELMORA_TESTBED"))
            QSKIP("needs the VPN testbed");

        QWidget *login = waitForWindow("LoginDialogWindow", 30000);
        QVERIFY(login);
        QVERIFY(activate(login));
        // The form opens in the user field: typing starts at once, and the
        // ring comes with the first key.
        QCOMPARE(focus()->objectName(), QStringLiteral("lineEditUsername"));
        QTest::keyClicks(focus(), QLatin1String(demoUser));
        QTest::qWait(20);
        QVERIFY(focusShown(login));
        press(Qt::Key_Tab);
        QCOMPARE(focus()->objectName(), QStringLiteral("lineEditPassword"));
        QVERIFY(focusShown(login));
        QTest::keyClicks(focus(), QLatin1String(demoPassword));
        press(Qt::Key_Return);

        QWidget *main = waitForWindow("MainDialogWindow");
        QVERIFY(main);
        QVERIFY(waitForPage(main, "stackedWidgetMainWindow", 2, 30000));
        QVERIFY(activate(main));

        // "All servers": to the tab bar, then one tab to the right.
        auto *tabs = main->findChild<QTabWidget *>(QStringLiteral("tabWidgetServers"));
        QVERIFY(tabs);
        QVERIFY(tabTo([tabs](QWidget *w) { return w == tabs->tabBar(); }));
        QVERIFY(focusShown(main));
        press(Qt::Key_Right);
        QCOMPARE(tabs->currentIndex(), 1);

        // A server other than the preselected one: its row, then Return.
        QTableWidget *table = serverTable(main);
        QVERIFY(tabTo([table](QWidget *w) { return w == table; }));
        QVERIFY(focusShown(main));
        const QString before = labelText(main, "labelCurrentServerName");
        int row = table->currentRow() < 0 ? 0 : table->currentRow();
        press(Qt::Key_Down);
        if (table->currentRow() == row)
            press(Qt::Key_Down);
        row = table->currentRow();
        QVERIFY(row >= 0);
        const QString chosen = table->item(row, 1)->text();
        QVERIFY(!before.startsWith(chosen + QLatin1Char('\n')) || row > 0);
        press(Qt::Key_Return);
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(labelText(main, "labelCurrentServerName").startsWith(chosen + QLatin1Char('\n')));

        // Connect and disconnect with Space on the round button.
        QTRY_COMPARE(focus()->objectName(), QStringLiteral("pushButtonConnect"));
        QVERIFY(focusShown(main));
        press(Qt::Key_Space);
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 2, 45000));
        QTRY_COMPARE(focus()->objectName(), QStringLiteral("pushButtonDisconect"));
        QVERIFY(focusShown(main));
        press(Qt::Key_Space);
        QVERIFY(waitForPage(main, "stackedWidgetConnectProccess", 0, 15000));
        QTRY_COMPARE(focus()->objectName(), QStringLiteral("pushButtonConnect"));
        QVERIFY(focusShown(main));
    }
};

int main(int argc, char *argv[])
{
    DevService devService(DevService::defaultOptions());
    if (!devService.loadError().isEmpty()) {
        std::fprintf(stderr, "development service: %s\n", qPrintable(devService.loadError()));
        return 1;
    }
    // The development build talks to https://localhost:18443; the testbed's
    // namespace has the port to itself.
    if (!devService.start({QStringLiteral("127.0.0.1"), QStringLiteral("::1")}, 18443)) {
        std::fprintf(stderr, "development service: %s\n", qPrintable(devService.lastError()));
        return 1;
    }
    AppCore app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    tst_KeyboardClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_KeyboardClient.moc"
