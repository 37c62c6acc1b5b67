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

    window.connectionRestoring(true);
    QCOMPARE(server->text(), QStringLiteral("Restoring the connection..."));
    // The session clock and the chart page stay: the session goes on.
    auto *details = window.findChild<QStackedWidget *>(QStringLiteral("stackedWidgetConnectedState"));
    QVERIFY(details);
    QCOMPARE(details->currentIndex(), 1);

    window.connectionRestoring(false);
    QCOMPARE(server->text(), shown);
}

QTEST_MAIN(tst_ProtocolWindow)
#include "tst_ProtocolWindow.moc"
