/*
 * Qt Test checks on a freshly built MainDialogWindow: that each widget of its form can be found
 * under its object name and has the expected concrete class, and that its stacked and tab widgets
 * show the expected current index. Both checks are data driven. Each _data slot uses the object
 * name as the row tag, and the matching test slot reads it back through QTest::currentDataTag()
 * and looks the widget up with findChild. Every row builds its own window, so no state carries
 * from one row to the next.
 */
#include "MainDialogWindow.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

// The window's behaviour, the controller and the style sheet address the
// form's widgets by these names.
class tst_MainDialogWindowForm : public QObject
{
    Q_OBJECT

private slots:
    // Each row's tag is a widget's object name. Its single column holds the class name that
    // metaObject()->className() reports, so a namespaced class is written in full, for example
    // "QtCharts::QChartView".
    void objectNames_data()
    {
        QTest::addColumn<QString>("className");
        // Plain C strings are used because QTest::newRow takes its tag as const char *. In each
        // pair the object name comes first and the class second.
        const QList<QPair<const char *, const char *>> widgets = {
            {"MainDialogWindow", "MainDialogWindow"},
            {"stackedWidgetMainWindow", "QStackedWidget"},
            {"pageBlockerFrame", "QWidget"},
            {"frameBlocker", "QFrame"},
            {"labelBlockerMessage", "QLabel"},
            {"pushButtonLogOut", "QPushButton"},
            {"pageLoadMetadata", "QWidget"},
            {"labelLoadMetadata", "QLabel"},
            {"widgetLoadMetadataAnimation", "ProccessAnimationWidget"},
            {"pageMainFrame", "QWidget"},
            {"frameMain", "QFrame"},
            {"frameMenuItems", "QFrame"},
            {"listWidgetMenuItems", "QListWidget"},
            {"listWidgetLogOut", "QListWidget"},
            {"stackedWidgetMainFrame", "QStackedWidget"},
            {"pageServers", "QWidget"},
            {"tabWidgetServers", "QTabWidget"},
            {"tabCurrentServer", "QWidget"},
            {"frameCurrentServerInfo", "QFrame"},
            {"labelCurrentServerFlag", "QLabel"},
            {"labelCurrentServerName", "QLabel"},
            {"labelCurrentServerPing", "QLabel"},
            {"stackedWidgetConnectProccess", "QStackedWidget"},
            {"pageConnectProccess", "QWidget"},
            {"pushButtonConnect", "QPushButton"},
            {"pageAwaitingConnectionProccess", "QWidget"},
            {"widgetConnectionProcessAnimation", "ProccessAnimationWidget"},
            {"pageDisconectProccess", "QWidget"},
            {"pushButtonDisconect", "QPushButton"},
            {"tabAllServers", "QWidget"},
            {"tableWidgetAllServers", "QTableWidget"},
            {"stackedWidgetConnectedState", "QStackedWidget"},
            {"pageDisconected", "QWidget"},
            {"labelDisconnectedImage", "QLabel"},
            {"labelStatusDisconected", "QLabel"},
            {"pageConected", "QWidget"},
            {"layoutWidget", "QWidget"},
            {"graphicsViewChart", "QtCharts::QChartView"},
            {"labelHostnameImage", "QLabel"},
            {"labelHostNameCountry", "QLabel"},
            {"labelSessionTimeImage", "QLabel"},
            {"labelSessionTime", "QLabel"},
            {"labelReceivedImage", "QLabel"},
            {"labelReceived", "QLabel"},
            {"label", "QLabel"},
            {"labelSent", "QLabel"},
            {"pageSettings", "QWidget"},
            {"tabWidgetSettings", "QTabWidget"},
            {"tabSettings", "QWidget"},
            {"labelAutorun", "QLabel"},
            {"stackedWidgetAutorun", "QStackedWidget"},
            {"pageAutorunEnabled", "QWidget"},
            {"pushButtonDisableAutorun", "QPushButton"},
            {"pageAutorunDisabled", "QWidget"},
            {"pushButtonEnableAutorun", "QPushButton"},
            {"labelTrayIcon", "QLabel"},
            {"stackedWidgetTrayIcon", "QStackedWidget"},
            {"pageEnabledTrayIcon", "QWidget"},
            {"pushButtonDisableTrayIcon", "QPushButton"},
            {"pageDisabledTrayIcon", "QWidget"},
            {"pushButtonEnableTrayIcon", "QPushButton"},
            {"labelSetDNS", "QLabel"},
            {"stackedWidgetSetDNS", "QStackedWidget"},
            {"pageEnabledSetDNS", "QWidget"},
            {"pushButtonDisableSetDNS", "QPushButton"},
            {"pageDisabledSetDNS", "QWidget"},
            {"pushButtonEnableSetDNS", "QPushButton"},
            {"labelKillSwitch", "QLabel"},
            {"stackedWidgetKillSwitch", "QStackedWidget"},
            {"pageEnabledKillSwitch", "QWidget"},
            {"pushButtonDisableKillSwitch", "QPushButton"},
            {"pageDisabledKillSwitch", "QWidget"},
            {"pushButtonEnableKillSwitch", "QPushButton"},
            {"pageAbout", "QWidget"},
            {"tabWidgetAbout", "QTabWidget"},
            {"tabAbout", "QWidget"},
            {"labelAboutLogo", "QLabel"},
            {"labelAppLogoName", "QLabel"},
            {"labelSecureSince", "QLabel"},
            {"labelAboutAppName", "QLabel"},
            {"labelAboutAppVersion", "QLabel"},
            {"labelAboutCorpTitle", "QLabel"},
            {"labelAboutDomain", "QLabel"},
        };
        // The object name becomes the row tag as it stands; only the class name is converted to a
        // QString for the column.
        for (const auto &widget : widgets)
            QTest::newRow(widget.first) << QString::fromLatin1(widget.second);
    }

    void objectNames()
    {
        QFETCH(QString, className);
        // The window is constructed inside the row, so each lookup sees the form exactly as
        // construction leaves it.
        MainDialogWindow window;
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // The window is not a child of itself, so findChild cannot return it. The
        // "MainDialogWindow" row is therefore matched against the window's own objectName. Every
        // other name goes through findChild, which searches all descendants by default.
        QWidget *widget = name == window.objectName() ? &window : window.findChild<QWidget *>(name);
        // The failure message names the missing widget, and the check stops the row before the
        // null pointer is dereferenced below.
        QVERIFY2(widget, qPrintable(name));
        // The class names must match exactly, so a subclass of the listed class fails. For
        // example, a QPushButton subclass would report its own class name.
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    }

    // Where the form leaves its pages and tabs; setupWindow moves most of them.
    void pagesLeftByTheForm_data()
    {
        // The expected value is the currentIndex() right after construction, counted from zero.
        QTest::addColumn<int>("index");
        // For example, 2 means the main window stack must be showing its third page.
        QTest::newRow("stackedWidgetMainWindow") << 2;
        QTest::newRow("stackedWidgetMainFrame") << 0;
        QTest::newRow("tabWidgetServers") << 0;
        QTest::newRow("stackedWidgetConnectProccess") << 1;
        QTest::newRow("stackedWidgetConnectedState") << 1;
        QTest::newRow("tabWidgetSettings") << 0;
        QTest::newRow("stackedWidgetAutorun") << 0;
        QTest::newRow("stackedWidgetTrayIcon") << 0;
        QTest::newRow("stackedWidgetSetDNS") << 1;
        QTest::newRow("stackedWidgetKillSwitch") << 1;
        QTest::newRow("tabWidgetAbout") << 0;
    }

    void pagesLeftByTheForm()
    {
        QFETCH(int, index);
        MainDialogWindow window;
        // None of these rows names the window itself, so findChild alone is enough here.
        QWidget *widget = window.findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(widget);
        // A row that is not a QStackedWidget is taken to be a QTabWidget. For every name in this
        // table, objectNames checks that one of these two classes holds.
        if (auto *stack = qobject_cast<QStackedWidget *>(widget))
            QCOMPARE(stack->currentIndex(), index);
        else
            QCOMPARE(qobject_cast<QTabWidget *>(widget)->currentIndex(), index);
    }
};

// QTEST_MAIN supplies main(), which runs each private slot against its data rows. The .moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_MainDialogWindowForm)
#include "tst_MainDialogWindowForm.moc"
