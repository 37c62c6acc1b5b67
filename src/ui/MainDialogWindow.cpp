/*
 * Runs the main window a signed-in user works in: a side menu of pages, the server table, the
 * connect panel with its traffic chart, the settings switches and the About page. The window never
 * acts on its own; it reports through signals (serverListRequest, saveSettingsAction,
 * tryToDisconect, quitAction, liftBlockRequested) and the controller pushes state back through
 * setters such as setKillSwitch, showAutorun and internetBlocked. setupWindow must run before
 * every show: it refills the data, rebuilds the menu state and decides between the server page and
 * the blocker page. Closing and logging out both pass through closeEvent, which asks the leaving
 * check, saves the last server and hides instead of destroying.
 */
#include "MainDialogWindow.h"
#include "UnseenCaret.h"
#include "WebAddress.h"
#include "ui_MainDialogWindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QListWidgetItem>
#include <QTimer>
#include <QUrl>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QSplineSeries>

namespace {

// Shown on the About page as the application version.
const char *const clientVersion = "1.0.0";

// The icon paths for one menu row: the plain one and the one it shows while selected.
struct MenuIcons
{
    const char *normal;
    const char *active;
};

// Normal and active icons of the five menu rows, then the log-out row.
const MenuIcons menuIcons[] = {
    {":/resources/common/images/ic_menu_main@2x.png", ":/resources/common/images/ic_menu_main_active@2x.png"},
    {":/resources/common/images/ic_menu_settings@2x.png", ":/resources/common/images/ic_menu_settings_active@2x.png"},
    {":/resources/common/images/ic_menu_about@2x.png", ":/resources/common/images/ic_menu_about_active@2x.png"},
    {":/resources/common/images/ic_menu_profile@2x.png", ":/resources/common/images/ic_menu_profile_active@2x.png"},
    {":/resources/common/images/ic_menu_help@2x.png", ":/resources/common/images/ic_menu copy 11@2x.png"},
    {":/resources/common/images/ic_menu_logout@2x.png", ":/resources/common/images/ic_menu_logout_active@2x.png"},
};
// Index of the log-out row's pair in menuIcons; the five menu rows use indices 0 to 4, matching
// their list rows.
const int logOutIcons = 5;

QIcon iconFrom(const char *path)
{
    return QIcon(QString::fromUtf8(path));
}

} // namespace

// The six menu items, the session timer, the chart and its two series are built once here; later
// sign-ins reuse them through setupWindow.
MainDialogWindow::MainDialogWindow(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MainDialogWindow)
{
    ui->setupUi(this);

    // The items live outside any list until fillMenu puts them in.
    menuItemServers = new QListWidgetItem();
    menuItemSettings = new QListWidgetItem();
    menuItemAbout = new QListWidgetItem();
    menuItemProfile = new QListWidgetItem();
    menuItemHelp = new QListWidgetItem();
    menuItemLogOut = new QListWidgetItem();

    // Each timeout calls updateSessionTime.
    sessionTimer = new QTimer(this);
    connect(sessionTimer, &QTimer::timeout, this, &MainDialogWindow::updateSessionTime);
    chart = new QtCharts::QChart();
    sentSeries = new QtCharts::QSplineSeries(this);
    receivedSeries = new QtCharts::QSplineSeries(this);

    autorunEnabled = false;
    trayIconEnabled = false;
    setDnsEnabled = false;
    needExit = true;
    sessionTimerRunning = false;

    initChart();
    setUpAccessibility();

    // Shown while the kill switch holds without a tunnel.
    labelInternetBlocked = new QLabel(ui->pageDisconected);
    labelInternetBlocked->setObjectName(QStringLiteral("labelInternetBlocked"));
    labelInternetBlocked->setWordWrap(true);
    labelInternetBlocked->setAlignment(Qt::AlignCenter);
    labelInternetBlocked->setTextFormat(Qt::RichText);
    labelInternetBlocked->setStyleSheet(QStringLiteral("color: rgb(200, 40, 40);"));
    // Both texts are escaped before going into the rich-text label, so a translation cannot turn
    // into markup; the only live link is "lift", and clicking it re-emits liftBlockRequested.
    labelInternetBlocked->setText(QStringLiteral("%1<br><a href=\"lift\">%2</a>")
                                      .arg(tr("The internet is blocked until you connect again.").toHtmlEscaped(),
                                           tr("Unblock the internet").toHtmlEscaped()));
    labelInternetBlocked->hide();
    // Placed right below the disconnected status text.
    ui->verticalLayout_6->insertWidget(ui->verticalLayout_6->indexOf(ui->labelStatusDisconected) + 1,
                                       labelInternetBlocked);
    // Signal to signal: the window does not lift the block itself, the controller does.
    connect(labelInternetBlocked, &QLabel::linkActivated, this, &MainDialogWindow::liftBlockRequested);
    labelBlockedWhileRestoring = new QLabel(ui->pageConected);
    labelBlockedWhileRestoring->setObjectName(QStringLiteral("labelBlockedWhileRestoring"));
    labelBlockedWhileRestoring->setWordWrap(true);
    labelBlockedWhileRestoring->setAlignment(Qt::AlignCenter);
    labelBlockedWhileRestoring->setStyleSheet(QStringLiteral("color: rgb(200, 40, 40);"));
    // Same look as the connected page's host line it sits near.
    labelBlockedWhileRestoring->setFont(ui->labelHostNameCountry->font());
    labelBlockedWhileRestoring->setText(tr("The internet is blocked until the connection is back."));
    labelBlockedWhileRestoring->hide();
    // Placed right below the traffic chart.
    ui->verticalLayout_3->insertWidget(ui->verticalLayout_3->indexOf(ui->graphicsViewChart) + 1,
                                       labelBlockedWhileRestoring);
    setUpServerTable();
}

MainDialogWindow::~MainDialogWindow()
{
    // Hiding the dialog on its way out must not reach members already gone.
    delete detailsWatcher;
    // Items never put into a list have no owner but us.
    for (QListWidgetItem *item :
         {menuItemServers, menuItemSettings, menuItemAbout, menuItemProfile, menuItemHelp, menuItemLogOut}) {
        // An item added to a list widget belongs to that list and goes with it; deleting it here
        // as well would free it twice.
        if (!item->listWidget())
            delete item;
    }
    delete sessionTimer;
    delete chart;
    delete ui;
}

// Called before each show. Both access flags must be present and true for the server list to be
// fetched; a missing key counts as false, and the blocker page then shows the service's message
// instead.
void MainDialogWindow::setupWindow(const StartupData &startupData, const LoginData &loginData, const AccessFlags &flags,
                                   bool autorun, bool trayIcon, bool setDns, const QString &lastServerHost)
{
    metadata = startupData;
    loginInfo = loginData;
    accessFlags = flags;
    autorunEnabled = autorun;
    trayIconEnabled = trayIcon;
    setDnsEnabled = setDns;
    lastServer = lastServerHost;

    initWindow();
    loadServerTableSettings();
    fillAboutPage();
    resetCurrentServerPanel();

    if (accessFlags.value(QStringLiteral("login"), false) && accessFlags.value(QStringLiteral("connection"), false)) {
        // Until something says otherwise, closing the window means quitting, not logging out.
        needExit = true;
        emit serverListRequest();
    } else {
        ui->stackedWidgetMainWindow->setCurrentIndex(0);
        ui->labelBlockerMessage->setText(loginInfo.value(QStringLiteral("message")));
    }
}

void MainDialogWindow::initWindow()
{
    setWindowTitle(metadata.value(QStringLiteral("app_title")));
    setWindowFlags(Qt::Window);
    setWindowIcon(QIcon(QStringLiteral(":/resources/common/images/logo_update.png")));

    QFile styleFile(QStringLiteral(":/resources/common/stylesheet.css"));
    if (styleFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QByteArray bytes = styleFile.readAll();
        // Only the text before the first NUL byte is used: a file holding "a{}", a NUL, then "xx"
        // gives the style sheet "a{}".
        const int end = bytes.indexOf('\0');
        setStyleSheet(QString::fromLatin1(end < 0 ? bytes : bytes.left(end)));
    }

    ui->listWidgetMenuItems->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->listWidgetMenuItems->setIconSize(QSize(32, 32));

    QTableWidget *table = ui->tableWidgetAllServers;
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Column 0 flag, 1 name, 2 and 3 fixed; only the name column stretches.
    table->setColumnCount(4);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(48);
    // Names get the room; the flag and the ping keep what they need.
    // Fixed widths (set with the rows): measuring thousands of rows on
    // every keystroke of the search would make typing stutter.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
    table->horizontalHeader()->setStretchLastSection(false);
    table->setStyleSheet(QStringLiteral("QTableWidget::item{border-bottom: 1px dotted black;}"
                                        "QTableWidget::item:selected{background-color: #eaf3f6;color: "
                                        "black;border-bottom: 1px dotted black;}"));

    ui->tabWidgetServers->setCurrentIndex(0);
    ui->listWidgetLogOut->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->listWidgetLogOut->setIconSize(QSize(32, 32));

    // Must come before the row selection below, which needs the items to be in the lists.
    fillMenu();

    // The rows exist only now. Every sign-in starts on "Servers", selected
    // and with its active icon, and nothing left over from the last log-out.
    ui->listWidgetLogOut->setCurrentRow(-1);
    ui->listWidgetLogOut->clearSelection();
    ui->listWidgetMenuItems->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // Called directly because selecting row 0 emits no change when row 0 was already current, and
    // the icons and page must still be reset.
    on_listWidgetMenuItems_currentRowChanged(0);

    ui->stackedWidgetMainWindow->setCurrentIndex(1);

    ui->pushButtonConnect->setEnabled(false);
    ui->stackedWidgetConnectProccess->setCurrentIndex(0);
    ui->stackedWidgetConnectedState->setCurrentIndex(0);
    ui->graphicsViewChart->setChart(chart);
    ui->graphicsViewChart->setRenderHint(QPainter::Antialiasing);
    ui->labelHostNameCountry->setAttribute(Qt::WA_TranslucentBackground);

    // These show what the service sends; a name like "<b>x</b>" stays text.
    for (QLabel *label : {ui->labelAppLogoName, ui->labelAboutAppName, ui->labelAboutCorpTitle, ui->labelBlockerMessage,
                          ui->labelCurrentServerName, ui->labelCurrentServerPing, ui->labelHostNameCountry})
        label->setTextFormat(Qt::PlainText);

    // Page 0 of each switch is "on", page 1 "off", as setSwitch keeps them.
    ui->stackedWidgetAutorun->setCurrentIndex(autorunEnabled ? 0 : 1);
    ui->stackedWidgetTrayIcon->setCurrentIndex(trayIconEnabled ? 0 : 1);
    ui->stackedWidgetSetDNS->setCurrentIndex(setDnsEnabled ? 0 : 1);
    ui->stackedWidgetKillSwitch->setCurrentIndex(killSwitchEnabled ? 0 : 1);

    applyFonts();
}

// Safe to call on every sign-in: an item already in its list is skipped, so rows are never added
// twice and keep their order, which matches menuIcons and the row numbers used elsewhere.
void MainDialogWindow::fillMenu()
{
    struct Row
    {
        QListWidgetItem *item;
        QListWidget *list;
        QString text;
        const char *icon;
    };
    const Row rows[] = {
        {menuItemServers, ui->listWidgetMenuItems, tr("Servers"), menuIcons[0].normal},
        {menuItemSettings, ui->listWidgetMenuItems, tr("Settings"), menuIcons[1].normal},
        {menuItemAbout, ui->listWidgetMenuItems, tr("About"), menuIcons[2].normal},
        {menuItemProfile, ui->listWidgetMenuItems, tr("My profile"), menuIcons[3].normal},
        {menuItemHelp, ui->listWidgetMenuItems, tr("Help"), menuIcons[4].normal},
        {menuItemLogOut, ui->listWidgetLogOut, tr("Log out"), menuIcons[logOutIcons].normal},
    };
    for (const Row &row : rows) {
        if (row.item->listWidget())
            continue;
        row.item->setSizeHint(QSize(150, 48));
        row.item->setText(row.text);
        row.item->setIcon(iconFrom(row.icon));
        row.list->addItem(row.item);
    }
}

// Puts every row back on its plain icon; a row not yet in its list gives a null item and is
// skipped.
void MainDialogWindow::resetMenuIcons()
{
    for (int row = 0; row < 5; ++row) {
        if (QListWidgetItem *item = ui->listWidgetMenuItems->item(row))
            item->setIcon(iconFrom(menuIcons[row].normal));
    }
    if (QListWidgetItem *item = ui->listWidgetLogOut->item(0))
        item->setIcon(iconFrom(menuIcons[logOutIcons].normal));
}

void MainDialogWindow::applyFonts()
{
    QFontDatabase::addApplicationFont(QStringLiteral(":/resources/common/fonts/Quicksand-Regular.ttf"));
    // The bundled file's family is "Quicksand"; the forms ask for the
    // family by its medium name, so map it rather than fall back to another face.
    QFont::insertSubstitution(QStringLiteral("Quicksand Medium"), QStringLiteral("Quicksand"));
    // Weight 1 on Qt's 0..99 scale.
    const QFont font(QStringLiteral("Quicksand Medium"), 12, 1, false);
    const QList<QWidget *> widgets = {
        ui->labelSent,
        ui->labelReceived,
        ui->labelAboutDomain,
        ui->labelSessionTime,
        ui->labelAboutAppName,
        ui->labelLoadMetadata,
        ui->labelCurrentServerName,
        ui->labelCurrentServerPing,
        ui->labelAboutCorpTitle,
        ui->labelBlockerMessage,
        ui->labelAboutAppVersion,
        ui->labelHostNameCountry,
        ui->labelStatusDisconected,
        ui->labelConnecting,
        ui->labelSetDNS,
        ui->labelKillSwitch,
        labelInternetBlocked,
        ui->pushButtonLogOut,
        ui->labelAutorun,
        ui->labelTrayIcon,
        ui->tabWidgetAbout,
        ui->tabWidgetServers,
        ui->tabWidgetSettings,
        ui->tableWidgetAllServers,
        ui->listWidgetLogOut,
        ui->listWidgetMenuItems,
    };
    for (QWidget *widget : widgets)
        widget->setFont(font);
    // Room for two lines, so the panel above does not move when it fills.
    ui->labelConnecting->setMinimumHeight(2 * ui->labelConnecting->fontMetrics().lineSpacing() + 4);
    const QFont chartFont(QStringLiteral("Quicksand Medium"), 8, 1, false);
    ui->graphicsViewChart->setFont(chartFont);
    // The chart draws its own texts; at the view's size they only fit in its font.
    chart->setTitleFont(chartFont);
    // The axes are reached through the chart, so this only reaches axes that initChart has already
    // added.
    for (QtCharts::QAbstractAxis *axis : chart->axes()) {
        axis->setLabelsFont(chartFont);
        axis->setTitleFont(chartFont);
    }
}

void MainDialogWindow::setBlockerMessage(const QString &text)
{
    ui->labelBlockerMessage->setText(text);
}

QString MainDialogWindow::getLastServer() const
{
    return lastServer;
}

void MainDialogWindow::serverListErrorOcured()
{
    ui->stackedWidgetMainWindow->setCurrentIndex(0);
}

// Rows 0 to 2 each show the main-frame page with the same index; rows 3 and 4 (profile, help) only
// change the icon, because itemClicked opens a web page for them instead. A row of -1, as when the
// list is cleared, is ignored.
void MainDialogWindow::on_listWidgetMenuItems_currentRowChanged(int currentRow)
{
    if (currentRow < 0 || currentRow > 4)
        return;
    resetMenuIcons();
    if (QListWidgetItem *item = ui->listWidgetMenuItems->item(currentRow))
        item->setIcon(iconFrom(menuIcons[currentRow].active));
    if (currentRow <= 2)
        ui->stackedWidgetMainFrame->setCurrentIndex(currentRow);
}

void MainDialogWindow::on_listWidgetMenuItems_itemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString text = item->text();
    // Rows are told apart by their translated text, so these strings must stay identical to the
    // ones fillMenu sets.
    if (text == tr("Help"))
        openWebAddress(metadata.value(QStringLiteral("support")));
    else if (text == tr("My profile"))
        openWebAddress(metadata.value(QStringLiteral("account")));
}

// The check gets true when the user is logging out and false when closing to quit; returning false
// keeps the window open.
void MainDialogWindow::setLeavingCheck(std::function<bool(bool)> check)
{
    leavingCheck = std::move(check);
}

void MainDialogWindow::on_listWidgetLogOut_itemClicked(QListWidgetItem *item)
{
    Q_UNUSED(item)
    if (leavingCheck && !leavingCheck(true)) {
        ui->listWidgetLogOut->clearSelection();
        return;
    }
    // Tells closeEvent the check has already been asked, so the user is not asked twice.
    leavingConfirmed = true;
    resetMenuIcons();
    menuItemLogOut->setIcon(iconFrom(menuIcons[logOutIcons].active));
    needExit = false;
    // Emitted before close, so the disconnect is asked for before quitAction reports the log-out.
    emit tryToDisconect();
    close();
}

void MainDialogWindow::on_pushButtonLogOut_clicked()
{
    // closeEvent then runs the leaving check as a log-out and reports quitAction(false).
    needExit = false;
    close();
}

void MainDialogWindow::reject()
{
    close();
}

void MainDialogWindow::closeEvent(QCloseEvent *event)
{
    // The window is only hidden; the controller decides what comes next.
    event->ignore();
    // The flag is used once and cleared, so a later close asks again.
    const bool confirmed = leavingConfirmed;
    leavingConfirmed = false;
    if (!confirmed && leavingCheck && !leavingCheck(!needExit)) {
        // After a refusal the next close is treated as quitting again, even if this one came from
        // a log-out.
        needExit = true;
        return;
    }
    // Stored before saveSettingsAction, so the saved settings see the server in use when the
    // window went away.
    lastServer = currentServer.hostname;
    emit saveSettingsAction();
    hide();
    // True means the user closed the window to quit, false that they logged out.
    emit quitAction(needExit);
}

void MainDialogWindow::hideEvent(QHideEvent *event)
{
    stopUnseenCaret(this);
    QDialog::hideEvent(event);
}

// Settings page

QMap<QString, bool> MainDialogWindow::getSettings() const
{
    // Keys the controller reads: autorun, trayicon, dns and killswitch.
    QMap<QString, bool> settings;
    settings.insert(QStringLiteral("autorun"), autorunEnabled);
    settings.insert(QStringLiteral("trayicon"), trayIconEnabled);
    settings.insert(QStringLiteral("dns"), setDnsEnabled);
    settings.insert(QStringLiteral("killswitch"), killSwitchEnabled);
    return settings;
}

// Page 0 of a switch shows it on, page 1 off.
void MainDialogWindow::setSwitch(bool &option, QStackedWidget *switchPages, bool enabled)
{
    option = enabled;
    switchPages->setCurrentIndex(enabled ? 0 : 1);
    // Every switch the user flips is saved at once.
    emit saveSettingsAction();
}

// Only reflects state from outside: unlike the click handlers it emits no save.
void MainDialogWindow::showAutorun(bool registered)
{
    autorunEnabled = registered;
    ui->stackedWidgetAutorun->setCurrentIndex(registered ? 0 : 1);
}

void MainDialogWindow::on_pushButtonEnableAutorun_clicked()
{
    setSwitch(autorunEnabled, ui->stackedWidgetAutorun, true);
}

void MainDialogWindow::on_pushButtonDisableAutorun_clicked()
{
    setSwitch(autorunEnabled, ui->stackedWidgetAutorun, false);
}

void MainDialogWindow::on_pushButtonEnableTrayIcon_clicked()
{
    setSwitch(trayIconEnabled, ui->stackedWidgetTrayIcon, true);
}

void MainDialogWindow::on_pushButtonDisableTrayIcon_clicked()
{
    setSwitch(trayIconEnabled, ui->stackedWidgetTrayIcon, false);
}

void MainDialogWindow::on_pushButtonDisableSetDNS_clicked()
{
    setSwitch(setDnsEnabled, ui->stackedWidgetSetDNS, false);
}

void MainDialogWindow::on_pushButtonEnableSetDNS_clicked()
{
    setSwitch(setDnsEnabled, ui->stackedWidgetSetDNS, true);
}

void MainDialogWindow::on_pushButtonDisableKillSwitch_clicked()
{
    setSwitch(killSwitchEnabled, ui->stackedWidgetKillSwitch, false);
}

void MainDialogWindow::on_pushButtonEnableKillSwitch_clicked()
{
    setSwitch(killSwitchEnabled, ui->stackedWidgetKillSwitch, true);
}

void MainDialogWindow::internetBlocked(bool blocked)
{
    labelInternetBlocked->setVisible(blocked);
}

bool MainDialogWindow::isInternetBlockedShown() const
{
    // isHidden, not isVisible: it reports the label's own state even while its page or the window
    // is hidden.
    return !labelInternetBlocked->isHidden();
}

// Like showAutorun, updates the switch without emitting a save.
void MainDialogWindow::setKillSwitch(bool enabled)
{
    killSwitchEnabled = enabled;
    ui->stackedWidgetKillSwitch->setCurrentIndex(enabled ? 0 : 1);
}

// About page

void MainDialogWindow::fillAboutPage()
{
    const QString title = metadata.value(QStringLiteral("app_title"));
    ui->labelAppLogoName->setText(title);
    ui->labelAboutAppName->setText(title);
    ui->labelAboutCorpTitle->setText(metadata.value(QStringLiteral("corp_title")));
    // The version comes from clientVersion above.
    ui->labelAboutAppVersion->setText(tr("Application version: %1").arg(QLatin1String(clientVersion)));
    // The domain comes from the service; it must never become markup.
    ui->labelAboutDomain->setText(
        tr("<html><head/><body><p align=\"left\"><a href=\"#domain_link\"><span style=\" text-decoration: "
           "underline; color:#0000ff;\">%1</span></a></p></body></html>")
            .arg(metadata.value(QStringLiteral("domain")).toHtmlEscaped()));
    // Forced to 40 by 40 pixels whatever the image's proportions.
    ui->labelAboutLogo->setPixmap(QPixmap(QStringLiteral(":/resources/common/images/logo_update.png"))
                                      .scaled(40, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// The link target is ignored; the address always comes from the metadata's "domain" value.
void MainDialogWindow::on_labelAboutDomain_linkActivated(QString link)
{
    Q_UNUSED(link)
    openWebAddress(metadata.value(QStringLiteral("domain")));
}
