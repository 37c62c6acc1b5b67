// What the main window shows of a tunnel that is being restored.
#include "MainDialogWindow.h"

#include <QLabel>
#include <QStackedWidget>
#include <QtTest>

class tst_ProtocolWindow : public QObject
{
    Q_OBJECT

private slots:
    void restoringShownAndCleared();
};

void tst_ProtocolWindow::restoringShownAndCleared()
{
    MainDialogWindow window;
    auto *server = window.findChild<QLabel *>(QStringLiteral("labelHostNameCountry"));
    QVERIFY(server);
    window.connected();
    const QString shown = server->text();

    auto *clock = window.findChild<QLabel *>(QStringLiteral("labelSessionTime"));
    QVERIFY(clock);
    window.connectionRestoring(true);
    // The clock says it; the server stays named.
    QCOMPARE(clock->text(), QStringLiteral("Restoring the connection..."));
    QCOMPARE(server->text(), shown);
    // The session clock and the chart page stay: the session goes on.
    auto *details = window.findChild<QStackedWidget *>(QStringLiteral("stackedWidgetConnectedState"));
    QVERIFY(details);
    QCOMPARE(details->currentIndex(), 1);

    window.connectionRestoring(false);
    QCOMPARE(server->text(), shown);
    QVERIFY(clock->text().startsWith(QStringLiteral("Session time: ")));
}

QTEST_MAIN(tst_ProtocolWindow)
#include "tst_ProtocolWindow.moc"
