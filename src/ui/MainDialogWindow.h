#pragma once

#include "MainWindowRules.h"
#include "ServerEntry.h"
#include "ServiceData.h"

#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QMap>
#include <QSet>
#include <QVector>

#include <functional>

class QListWidgetItem;
class QPushButton;
class QMessageBox;
class QTimer;

namespace QtCharts {
class QChart;
class QDateTimeAxis;
class QSplineSeries;
class QValueAxis;
} // namespace QtCharts

class QStackedWidget;

namespace Ui {
class MainDialogWindow;
}

// The main window: menu, servers page with the connection details and chart,
// settings and about. It keeps copies of what the controller hands it and
// reports the user's actions by signals; all on the GUI thread.
class MainDialogWindow : public QDialog
{
    Q_OBJECT

public:
    explicit MainDialogWindow(QWidget *parent = nullptr);
    ~MainDialogWindow() override;

    // Sets the autorun switch without saving anything.
    void showAutorun(bool registered);
    // Sets the kill switch's switch without saving anything.
    void setKillSwitch(bool enabled);
    bool isInternetBlockedShown() const;
    void setupWindow(const StartupData &startupData, const LoginData &loginData, const AccessFlags &flags, bool autorun,
                     bool trayIcon, bool setDns, const QString &lastServerHost);
    void setBlockerMessage(const QString &text);
    QString getLastServer() const;
    QMap<QString, bool> getSettings() const;

    void setServerList(const ServerList &list);
    void setServerPings(const QMap<QString, QString> &pings);
    void setServerFlags(const FlagImages &flags);
    QString getCurrentServerTitle() const;
    QString getCurrentServerOvpn() const;
    // Asked before the window closes for good or logs out (true); a false
    // answer keeps the window as it is.
    void setLeavingCheck(std::function<bool(bool loggingOut)> check);

signals:
    void tryToConnect();
    void tryToDisconect();
    void currentServerChoosed();
    void serverListRequest();
    void quitAction(bool _needExit);
    void saveSettingsAction();
    void reportRequest(QString errorServerHostname, QString errorServerMessage);
    // The user asked to lift the kill switch's block.
    void liftBlockRequested();

public slots:
    void internetBlocked(bool blocked);
    void disconnected();
    void connected();
    void connectionRestoring(bool restoring);
    void serverErrorOcured(QString message);
    void processServerList();
    void serverListErrorOcured();
    void newStats(QDateTime timestamp, quint64 bytesSent, quint64 bytesReceived);
    // Escape closes the window like its close button, so the controller
    // always hears about it.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // A click, Space or Return on the busy animation cancels the connect.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_listWidgetMenuItems_currentRowChanged(int currentRow);
    void on_pushButtonLogOut_clicked();
    void on_pushButtonConnect_clicked();
    void on_pushButtonDisconect_clicked();
    void on_labelAboutDomain_linkActivated(QString link);
    void on_tableWidgetAllServers_cellDoubleClicked(int row, int column);
    void on_listWidgetLogOut_itemClicked(QListWidgetItem *item);
    void on_listWidgetMenuItems_itemClicked(QListWidgetItem *item);
    void on_pushButtonEnableAutorun_clicked();
    void on_pushButtonDisableAutorun_clicked();
    void on_pushButtonEnableTrayIcon_clicked();
    void on_pushButtonDisableTrayIcon_clicked();
    void on_pushButtonDisableSetDNS_clicked();
    void on_pushButtonEnableSetDNS_clicked();
    void on_pushButtonDisableKillSwitch_clicked();
    void on_pushButtonEnableKillSwitch_clicked();

private:
    // Flips one option, shows its switch page and asks for the settings to be saved.
    void setSwitch(bool &option, QStackedWidget *switchPages, bool enabled);
    void initWindow();
    void fillMenu();
    void resetMenuIcons();
    void fillAboutPage();
    void resetCurrentServerPanel();
    void updateCurrentServer();
    void initChart();
    void applyFonts();
    void updateSessionTime();
    void clearChart();
    // The chart, totals and clock are drawn only while the connection
    // details are in view; out of sight a sample only updates the history,
    // and everything is drawn from it when they come back.
    bool detailsInView() const;
    void detailsViewChanged(bool inView);
    void drawChart(int changedFrom, bool whole);
    void drawDetails();
    void showIdleServersPage();
    // Names for screen readers and the keyboard road (MainDialogWindowAccess.cpp).
    void setUpAccessibility();
    void nameServerRows();
    // What the round-trip times and their colours mean.
    static QString pingExplanation();
    // The line under the busy animation while a connect is on its way.
    void showConnecting(bool connecting);
    // The round button and the clock while a lost tunnel is restored.
    void showRestoring(bool restoring);
    // Search, order and favourites of the server table (MainDialogWindowServers.cpp).
    void setUpServerTable();
    void loadServerTableSettings();
    void fillServerTable();
    void toggleFavourite(int row);
    int serverIndexAtRow(int row) const;
    void focusServerSearch();

    Ui::MainDialogWindow *ui;

    StartupData metadata;
    LoginData loginInfo;
    AccessFlags accessFlags;

    QListWidgetItem *menuItemServers;
    QListWidgetItem *menuItemSettings;
    QListWidgetItem *menuItemAbout;
    QListWidgetItem *menuItemProfile;
    QListWidgetItem *menuItemHelp;
    QListWidgetItem *menuItemLogOut;

    QVector<ServerEntry> servers;
    // Per server: the folded text a search looks in, and the flag as the table shows it.
    QStringList serverSearchKeys;
    QVector<QPixmap> serverTableFlags;
    QSet<QString> favouriteHosts;
    int serverSortColumn = 0;
    bool serverSortDescending = false;
    // The host of the row the user last put the cursor on, kept through filtering.
    QString selectedServerHost;
    bool fillingServerTable = false;
    qint64 lastStarToggleMs = 0;
    ServerEntry currentServer;

    QtCharts::QChart *chart;
    QtCharts::QSplineSeries *sentSeries;
    QtCharts::QSplineSeries *receivedSeries;
    QtCharts::QDateTimeAxis *timeAxis = nullptr;
    QtCharts::QValueAxis *valueAxis = nullptr;
    // Every sample of the session with its sums and maxima, and the bounded
    // copy of the lines the series show.
    MainWindowRules::ChartHistory chartHistory;
    double valueAxisMax = 10;
    quint64 lastBytesSent = 0;
    quint64 lastBytesReceived = 0;
    bool detailsStale = false;
    QObject *detailsWatcher = nullptr;

    QTimer *sessionTimer;
    QDateTime sessionStart;

    bool autorunEnabled;
    bool trayIconEnabled;
    bool setDnsEnabled;
    bool killSwitchEnabled = false;
    QLabel *labelInternetBlocked = nullptr;
    // Under the chart while a lost tunnel is restored behind the kill switch.
    QLabel *labelBlockedWhileRestoring = nullptr;
    // The kill switch as it was when this session was started.
    bool sessionBlocks = false;
    QString lastServer;
    bool needExit;
    bool sessionTimerRunning;

    // The box that shows why a session ended; one at a time.
    QMessageBox *serverErrorBox = nullptr;
    // Offered in that box when trying the same server again may help.
    QPushButton *reconnectButton = nullptr;
    std::function<bool(bool)> leavingCheck;
    // The log-out row asked already; its close() must not ask again.
    bool leavingConfirmed = false;
    bool restoringShown = false;
};
