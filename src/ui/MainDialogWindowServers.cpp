// Servers page: the table, the current server panel, connect and disconnect.
#include "MainDialogWindow.h"
#include "MainWindowRules.h"
#include "ServerTableRules.h"
#include "SessionEnd.h"
#include "SettingsStore.h"
#include "ui_MainDialogWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace {

// Log messages from this window go under one category, so they can be switched on or off together
// through Qt's logging rules.
Q_LOGGING_CATEGORY(lcMainWindow, "velmora.ui")

QPixmap flagForDisplay(const QPixmap &flag)
{
    // A server without a flag gets an empty picture rather than a scaled empty one.
    if (flag.isNull())
        return QPixmap();
    // Flags are stretched to 48 by 36 without keeping their shape; the table's flag column is
    // sized from the same 48 pixels.
    return flag.scaled(48, 36, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

// The list is copied into the entries field by field. The list must come first: setServerPings,
// setServerFlags and processServerList all work on these entries.
void MainDialogWindow::setServerList(const ServerList &list)
{
    // After resize the entries keep their order with the list, so an index into servers is also an
    // index into the list.
    servers.resize(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const ServerRecord &record = list.at(i);
        ServerEntry &entry = servers[i];
        entry.name = record.value(QStringLiteral("name"));
        entry.hostname = record.value(QStringLiteral("hostname"));
        entry.country_code = record.value(QStringLiteral("country_code"));
        entry.country = record.value(QStringLiteral("country"));
        entry.latitude = record.value(QStringLiteral("latitude"));
        entry.longitude = record.value(QStringLiteral("longitude"));
        entry.ovpn = record.value(QStringLiteral("ovpn"));
        entry.crt = record.value(QStringLiteral("crt"));
        entry.image = record.value(QStringLiteral("image"));
    }
    // The rows are made once the round-trip times and flags are in.
    ui->tableWidgetAllServers->setRowCount(0);
}

// Pings are matched to entries by hostname. A host missing from the map gets an empty text.
void MainDialogWindow::setServerPings(const QMap<QString, QString> &pings)
{
    // Each entry keeps whatever this map holds for its host, so a new call replaces every ping.
    for (ServerEntry &entry : servers)
        entry.ping = pings.value(entry.hostname);
}

// Flags are matched by hostname as the pings are. A host without a flag gets an empty picture,
// which the table shows as a blank cell.
void MainDialogWindow::setServerFlags(const FlagImages &flags)
{
    for (ServerEntry &entry : servers)
        entry.flag = flags.value(entry.hostname);
}

QString MainDialogWindow::getCurrentServerTitle() const
{
    // Same "name/host" form as the line shown above the connection details.
    return currentServer.name + QLatin1Char('/') + currentServer.hostname;
}

QString MainDialogWindow::getCurrentServerOvpn() const
{
    return currentServer.ovpn;
}

// Runs after the list, pings and flags are in. It caches each server's search key and table flag
// by index, picks the current server, fills the table and shows main page 2.
void MainDialogWindow::processServerList()
{
    // The pings keep the order of servers, so the index bestServerIndex returns points straight
    // into servers.
    QStringList pings;
    pings.reserve(servers.size());
    serverSearchKeys.clear();
    serverSearchKeys.reserve(servers.size());
    serverTableFlags.resize(servers.size());
    for (int i = 0; i < servers.size(); ++i) {
        const ServerEntry &entry = servers.at(i);
        pings.append(entry.ping);
        serverSearchKeys.append(ServerTableRules::searchKey(entry));
        serverTableFlags[i] = flagForDisplay(entry.flag);
    }

    bool chosen = false;
    if (lastServer.isEmpty()) {
        // A negative result means no server could be chosen; the panel is then reset below.
        const int best = MainWindowRules::bestServerIndex(pings);
        if (best >= 0) {
            currentServer = servers.at(best);
            lastServer = currentServer.hostname;
            updateCurrentServer();
            chosen = true;
        }
    } else {
        // Every entry with the remembered host is taken in turn, so if the host is listed twice
        // the last one wins.
        for (const ServerEntry &entry : qAsConst(servers)) {
            if (entry.hostname == lastServer) {
                currentServer = entry;
                updateCurrentServer();
                chosen = true;
            }
        }
    }
    // A remembered server the list no longer has is no dead end: the best
    // one is chosen, as when nothing was remembered.
    if (!chosen && !lastServer.isEmpty()) {
        const int best = MainWindowRules::bestServerIndex(pings);
        if (best >= 0) {
            qCDebug(lcMainWindow) << "Remembered server no longer listed; choosing the best one";
            currentServer = servers.at(best);
            lastServer = currentServer.hostname;
            updateCurrentServer();
            chosen = true;
        }
    }
    // Neither a remembered nor a best server was found, for example when the list is empty.
    if (!chosen) {
        // Nothing to connect to until the user picks a server.
        currentServer = ServerEntry();
        resetCurrentServerPanel();
    }
    fillServerTable();

    // Main page 2 is also the page focusServerSearch requires before it moves the focus.
    ui->stackedWidgetMainWindow->setCurrentIndex(2);
}

// Called once to wire the search field, header clicks, stars and cursor to the table. Sort and
// favourites are loaded separately in loadServerTableSettings.
void MainDialogWindow::setUpServerTable()
{
    QTableWidget *table = ui->tableWidgetAllServers;
    QLineEdit *search = ui->lineEditServerSearch;
    search->setAccessibleName(tr("Search servers"));
    search->setAccessibleDescription(tr("Shows only the servers whose name, country or host contains the text"));
    // Every edit refills the table at once, and the refill filters the rows by the folded text.
    connect(search, &QLineEdit::textChanged, this, [this] { fillServerTable(); });

    // Escape empties the field; on an empty field it closes the window as
    // everywhere else.
    auto *clear = new QShortcut(QKeySequence(Qt::Key_Escape), search, nullptr, nullptr, Qt::WidgetShortcut);
    // Going through reject() gives the same close path as the window's close button.
    connect(clear, &QShortcut::activated, this, [this] {
        if (ui->lineEditServerSearch->text().isEmpty())
            reject();
        else
            ui->lineEditServerSearch->clear();
    });
    // The field types '/' itself; anywhere else in the window it is a way in.
    for (const QKeySequence &key : {QKeySequence(QKeySequence::Find), QKeySequence(Qt::Key_Slash)}) {
        // These shortcuts are on the whole window, so Find or '/' reach the search from any
        // control except the field itself.
        auto *find = new QShortcut(key, this);
        connect(find, &QShortcut::activated, this, &MainDialogWindow::focusServerSearch);
    }
    // Down from the field goes on into the rows.
    auto *down = new QShortcut(QKeySequence(Qt::Key_Down), search, nullptr, nullptr, Qt::WidgetShortcut);
    // With no rows the focus stays in the field. Otherwise the first row is taken in the name
    // column, matching the column fillServerTable keeps the cursor in.
    connect(down, &QShortcut::activated, table, [table] {
        if (table->rowCount() == 0)
            return;
        table->setFocus(Qt::TabFocusReason);
        if (table->currentRow() < 0)
            table->setCurrentCell(0, 1);
    });

    // The header is clickable for sorting, but Qt's own sorting is not used; rows are ordered by
    // fillServerTable.
    QHeaderView *header = table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setStyleSheet(QStringLiteral("QHeaderView{border-image: none; background: transparent;}"
                                         "QHeaderView::section{border-image: none; background: transparent;"
                                         "border: none; border-bottom: 1px solid rgb(170, 200, 210);"
                                         "padding: 4px; color: rgb(60, 60, 60);}"));
    // Clicking the sorted column again flips its direction; another column starts ascending.
    // Example: Ping, then Ping again, gives ascending then descending. The choice is saved before
    // the table is refilled.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        // The flag column sorts by country, the star column not at all.
        static const int keyOfColumn[] = {int(ServerTableRules::SortKey::Country), int(ServerTableRules::SortKey::Name),
                                          int(ServerTableRules::SortKey::RoundTrip), 0};
        // A 0 in keyOfColumn marks the star column, which does not sort.
        if (column < 0 || column > 3 || keyOfColumn[column] == 0)
            return;
        const int key = keyOfColumn[column];
        serverSortDescending = serverSortColumn == key ? !serverSortDescending : false;
        serverSortColumn = key;
        writeServerSort(serverSortColumn, serverSortDescending, QCoreApplication::organizationName(),
                        QCoreApplication::applicationName());
        fillServerTable();
    });

    // Only column 3, the star, reacts to a single click.
    connect(table, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column != 3)
            return;
        // The second click of a double click lands on whatever row moved
        // under the pointer; one toggle per double click.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Example: with a 400 ms double-click interval, a second click 200 ms after the first is
        // ignored. Without this wait a double click would toggle two stars, because the first
        // toggle reorders the rows.
        if (now - lastStarToggleMs < QApplication::doubleClickInterval())
            return;
        // The time is stored only when a toggle happens, so ignored clicks do not push the wait
        // further back.
        lastStarToggleMs = now;
        toggleFavourite(row);
    });
    // Space works on the current row whatever its column, so the star can be toggled without a
    // mouse.
    auto *star = new QShortcut(QKeySequence(Qt::Key_Space), table, nullptr, nullptr, Qt::WidgetShortcut);
    connect(star, &QShortcut::activated, this, [this] {
        if (ui->tableWidgetAllServers->currentRow() >= 0)
            toggleFavourite(ui->tableWidgetAllServers->currentRow());
    });
    // Moves made by fillServerTable itself are ignored; only the user's moves change the
    // remembered host.
    connect(table, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (fillingServerTable)
            return;
        const int index = serverIndexAtRow(row);
        if (index >= 0)
            selectedServerHost = servers.at(index).hostname;
    });
}

// Run on each sign-in, after the table's columns are set. The sort order is read from the
// settings. Favourites are read for the signed-in account, so each account keeps its own.
void MainDialogWindow::loadServerTableSettings()
{
    const QString org = QCoreApplication::organizationName();
    const QString app = QCoreApplication::applicationName();
    readServerSort(&serverSortColumn, &serverSortDescending, org, app);
    // The window sets the column count on each sign-in, which drops the titles.
    QTableWidget *table = ui->tableWidgetAllServers;
    // The star column's title stays empty; its meaning is given by the tooltip and the accessible
    // text below.
    table->setHorizontalHeaderLabels({tr("Country"), tr("Server"), tr("Ping"), QString()});
    if (QTableWidgetItem *starHeader = table->horizontalHeaderItem(3)) {
        starHeader->setToolTip(tr("Favourites"));
        starHeader->setData(Qt::AccessibleTextRole, tr("Favourites"));
    }
    const QStringList hosts = readFavouriteServers(loginInfo.value(QStringLiteral("account")), org, app);
    favouriteHosts = QSet<QString>(hosts.begin(), hosts.end());
    // Clearing the field refills the table if it held text; the new account starts with no
    // remembered row.
    selectedServerHost.clear();
    ui->lineEditServerSearch->clear();
}

// Only works while main page 2, the servers page, is shown. Otherwise the shortcut does nothing.
void MainDialogWindow::focusServerSearch()
{
    if (ui->stackedWidgetMainWindow->currentIndex() != 2)
        return;
    // The menu is moved to its first row only when the main frame shows another page.
    if (ui->stackedWidgetMainFrame->currentIndex() != 0)
        ui->listWidgetMenuItems->setCurrentRow(0);
    ui->tabWidgetServers->setCurrentWidget(ui->tabAllServers);
    ui->lineEditServerSearch->setFocus(Qt::ShortcutFocusReason);
    ui->lineEditServerSearch->selectAll();
}

// The name cell of each row stores the server's index into servers. A missing cell or an index out
// of range gives -1, which every caller skips.
int MainDialogWindow::serverIndexAtRow(int row) const
{
    const QTableWidgetItem *item = ui->tableWidgetAllServers->item(row, 1);
    if (!item)
        return -1;
    const int index = item->data(Qt::UserRole).toInt();
    return index >= 0 && index < servers.size() ? index : -1;
}

// Flips one server's favourite mark, saves the account's favourites and refills the table.
void MainDialogWindow::toggleFavourite(int row)
{
    const int index = serverIndexAtRow(row);
    if (index < 0)
        return;
    const QString host = servers.at(index).hostname;
    // remove() reports whether the host was there. If it was not, the host is added instead, so
    // one call always flips the mark.
    if (!favouriteHosts.remove(host))
        favouriteHosts.insert(host);
    // The hosts are saved sorted, so the stored list does not depend on the set's internal order.
    QStringList hosts = favouriteHosts.values();
    hosts.sort();
    writeFavouriteServers(loginInfo.value(QStringLiteral("account")), hosts, QCoreApplication::organizationName(),
                          QCoreApplication::applicationName());
    // The row moves with its star; the cursor follows it.
    selectedServerHost = host;
    fillServerTable();
}

// Rebuilds the rows from rowOrder, which gives the indices of the servers that match the search,
// in display order. It then restores the cursor to the remembered host.
void MainDialogWindow::fillServerTable()
{
    QTableWidget *table = ui->tableWidgetAllServers;
    const QVector<int> rows = ServerTableRules::rowOrder(
        servers, serverSearchKeys, favouriteHosts, ServerTableRules::SortKey(serverSortColumn), serverSortDescending,
        ServerTableRules::foldForSearch(ui->lineEditServerSearch->text()));

    // Turns a sort key back into its header column. Key 0 has no column, and the indicator is
    // hidden for it on the next line.
    static const int columnOfKey[] = {-1, 1, 0, 2};
    table->horizontalHeader()->setSortIndicatorShown(serverSortColumn != 0);
    table->horizontalHeader()->setSortIndicator(columnOfKey[serverSortColumn],
                                                serverSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);

    QFont starFont = table->font();
    starFont.setPointSizeF(starFont.pointSizeF() * 1.6);
    // Room for the flag, the longest round-trip text and the star, and for
    // each title with its sort arrow.
    QHeaderView *header = table->horizontalHeader();
    const QFontMetrics cells(table->font());
    const QFontMetrics titles(header->font());
    // Pixels kept beside a title for the sort arrow.
    const int arrow = 28;
    // Column 0 gets the wider of the flag plus 16 (64) and its title plus the arrow.
    header->resizeSection(0,
                          qMax(48 + 16,
                               titles.horizontalAdvance(
                                   table->horizontalHeaderItem(0) ? table->horizontalHeaderItem(0)->text() : QString())
                                   + arrow));
    // Room for "9999ms" keeps a four-digit round-trip time from being cut off.
    header->resizeSection(2,
                          qMax(cells.horizontalAdvance(QStringLiteral("9999ms")) + 16,
                               titles.horizontalAdvance(
                                   table->horizontalHeaderItem(2) ? table->horizontalHeaderItem(2)->text() : QString())
                                   + arrow));
    // The star column fits one filled star in the enlarged font, plus 20 pixels.
    header->resizeSection(3, QFontMetrics(starFont).horizontalAdvance(QChar(0x2605)) + 20);
    // Set until the refill ends, so the currentCellChanged handler ignores the cursor moves the
    // refill itself makes.
    fillingServerTable = true;
    // A cursor on the flag column, or no cursor at all, comes back in the name column (1).
    const int currentColumn = qMax(table->currentColumn(), 1);
    // Painting is held off while every cell is rewritten and turned back on at the end.
    table->setUpdatesEnabled(false);
    // The rows' items are reused and only their data changes: replacing an
    // item looks it up among all the table's cells (a quadratic refill),
    // and removing rows would leave screen readers holding dead cells.
    table->setRowCount(rows.size());
    // Creates an item only for cells that have none, which after setRowCount are only the new
    // rows.
    auto cell = [table](int row, int column) {
        QTableWidgetItem *item = table->item(row, column);
        if (!item) {
            item = new QTableWidgetItem();
            table->setItem(row, column, item);
        }
        return item;
    };
    int selectedRow = -1;
    for (int row = 0; row < rows.size(); ++row) {
        const int index = rows.at(row);
        const ServerEntry &entry = servers.at(index);

        QTableWidgetItem *flagItem = cell(row, 0);
        // Flags are cached by processServerList; an index beyond that cache gets an empty picture.
        flagItem->setData(Qt::DecorationRole, index < serverTableFlags.size() ? serverTableFlags.at(index) : QPixmap());

        QTableWidgetItem *nameItem = cell(row, 1);
        nameItem->setText(entry.name);
        nameItem->setForeground(Qt::black);
        nameItem->setTextAlignment(Qt::AlignVCenter);
        // This stored index is what serverIndexAtRow reads back, which ties every row action to
        // its server.
        nameItem->setData(Qt::UserRole, index);

        QTableWidgetItem *pingItem = cell(row, 2);
        pingItem->setText(entry.ping);
        pingItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The colour comes from the numeric value parsed out of the ping text.
        pingItem->setForeground(MainWindowRules::tablePingColour(MainWindowRules::pingValue(entry.ping)));

        const bool favourite = favouriteHosts.contains(entry.hostname);
        QTableWidgetItem *starItem = cell(row, 3);
        // Filled star for a favourite, outlined star otherwise.
        starItem->setText(favourite ? QString(QChar(0x2605)) : QString(QChar(0x2606)));
        starItem->setTextAlignment(Qt::AlignCenter);
        starItem->setFont(starFont);
        starItem->setForeground(favourite ? QColor(232, 160, 0) : QColor(150, 150, 150));
        starItem->setToolTip(favourite ? tr("Remove from favourites") : tr("Add to favourites"));

        // Found by host, not by row number, because filtering and sorting move rows around.
        if (!selectedServerHost.isEmpty() && entry.hostname == selectedServerHost)
            selectedRow = row;
    }
    // Runs after the cells hold their new data, so what screen readers say matches the row shown.
    nameServerRows();
    if (selectedRow >= 0) {
        table->setCurrentCell(selectedRow, currentColumn);
        table->scrollToItem(table->item(selectedRow, 1));
    } else {
        // The remembered host is filtered out, so no row is current. The host itself stays
        // remembered.
        table->setCurrentCell(-1, -1);
    }
    table->setUpdatesEnabled(true);
    fillingServerTable = false;
}

// With Connect disabled, the user has to choose a server before a connect can start.
void MainDialogWindow::resetCurrentServerPanel()
{
    ui->labelCurrentServerName->setText(tr("Please chose\nserver first"));
    ui->labelCurrentServerPing->setText(QString());
    ui->labelCurrentServerFlag->setPixmap(QPixmap());
    ui->pushButtonConnect->setEnabled(false);
}

// Shows currentServer in the panel, turns Connect on and reports the choice. Callers must set
// currentServer first.
void MainDialogWindow::updateCurrentServer()
{
    ui->labelCurrentServerFlag->setPixmap(flagForDisplay(currentServer.flag));
    ui->labelCurrentServerName->setText(currentServer.name + QLatin1Char('\n') + currentServer.hostname);
    ui->labelCurrentServerPing->setText(currentServer.ping);
    ui->labelCurrentServerPing->setStyleSheet(
        MainWindowRules::panelPingStyleSheet(MainWindowRules::pingValue(currentServer.ping)));
    // The server tabs go back to their first tab, so the choice is in view.
    ui->tabWidgetServers->setCurrentIndex(0);
    ui->pushButtonConnect->setEnabled(true);
    emit currentServerChoosed();
}

// Return on a row ends up here too, through the shortcut in setUpAccessibility.
void MainDialogWindow::on_tableWidgetAllServers_cellDoubleClicked(int row, int column)
{
    Q_UNUSED(column)
    const int index = serverIndexAtRow(row);
    if (index < 0)
        return;
    // The entry is copied, so a later list refresh does not change the chosen server.
    currentServer = servers.at(index);
    updateCurrentServer();
    // Another server means a new session; the user connects again.
    emit tryToDisconect();
}

void MainDialogWindow::on_pushButtonConnect_clicked()
{
    // A server without a host or a config cannot be connected to. The panel is reset instead,
    // which also turns Connect off.
    if (currentServer.hostname.isEmpty() || currentServer.ovpn.isEmpty()) {
        resetCurrentServerPanel();
        return;
    }
    ui->labelHostNameCountry->setText(currentServer.name + QLatin1Char('/') + currentServer.hostname);
    // The kill switch is recorded as it is now; showRestoring later uses this copy to decide
    // whether to say that traffic is blocked.
    sessionBlocks = killSwitchEnabled;
    // Read before the page changes, since hiding the button takes the focus away from it.
    const bool keyboard = ui->pushButtonConnect->hasFocus();
    ui->stackedWidgetConnectProccess->setCurrentIndex(1);
    showConnecting(true);
    // A keyboard user finds the cancel where the button was.
    if (keyboard)
        ui->widgetConnectionProcessAnimation->setFocus(Qt::OtherFocusReason);
    emit tryToConnect();
}

// Setting the label and focus policy this way lets its text also work as the "connecting" flag
// that eventFilter checks.
void MainDialogWindow::showConnecting(bool connecting)
{
    ui->labelConnecting->setText(connecting ? tr("Connecting to %1...").arg(currentServer.name) : QString());
    QWidget *animation = ui->widgetConnectionProcessAnimation;
    // The animation can take focus only while a connect is running; otherwise Tab skips it.
    animation->setFocusPolicy(connecting ? Qt::StrongFocus : Qt::NoFocus);
}

bool MainDialogWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only events on the animation count, and only while the "Connecting" text is shown.
    if (watched == ui->widgetConnectionProcessAnimation && !ui->labelConnecting->text().isEmpty()) {
        // A release is taken, not a press, so a press that slides off the widget does not cancel.
        bool cancel = event->type() == QEvent::MouseButtonRelease;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            cancel = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        if (cancel) {
            qCDebug(lcMainWindow) << "Connect cancelled";
            // The same release as a disconnect; disconnected() brings the
            // window back to its idle state.
            showConnecting(false);
            emit tryToDisconect();
            // Index 0 means the disconnect has already brought the idle page back, so the focus
            // moves to Connect rather than being lost.
            if (ui->stackedWidgetConnectProccess->currentIndex() == 0)
                ui->pushButtonConnect->setFocus(Qt::OtherFocusReason);
            // Returning true consumes the event, so the animation never sees the cancelling click
            // or key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MainDialogWindow::on_pushButtonDisconect_clicked()
{
    // Page 1, the busy page, stays up until disconnected() switches back to page 0.
    ui->stackedWidgetConnectProccess->setCurrentIndex(1);
    emit tryToDisconect();
}

// Ends the session view and reports the raw message. It then shows plain words for it in a single
// box that is reused.
void MainDialogWindow::serverErrorOcured(QString message)
{
    // One failure tends to arrive as several errors (the refused line, then
    // the process ending); the user hears about it, and the service gets
    // one report, while the box for it is still open.
    if (serverErrorBox && serverErrorBox->isVisible()) {
        qCDebug(lcMainWindow) << "Further session error while one is shown";
        return;
    }
    // The view goes idle first, so the box appears over the servers page and not over stale
    // details.
    showIdleServersPage();
    // The raw reason is for the log and the problem report; the user gets
    // words to act on.
    qCWarning(lcMainWindow) << "Session ended:" << message;
    emit reportRequest(currentServer.hostname, message);
    const SessionEnd::Words words = SessionEnd::wordsFor(message);

    // The box is built on the first error only. It is parented to the window, which owns it, and
    // every later error reuses it.
    if (!serverErrorBox) {
        serverErrorBox = new QMessageBox(this);
        serverErrorBox->setIcon(QMessageBox::Warning);
        serverErrorBox->setWindowTitle(tr("Connection error"));
        serverErrorBox->setStandardButtons(QMessageBox::Ok);
        serverErrorBox->setDefaultButton(QMessageBox::Ok);
        // Plain text keeps the message words from being read as markup.
        serverErrorBox->setTextFormat(Qt::PlainText);
        reconnectButton = serverErrorBox->addButton(tr("Connect again"), QMessageBox::AcceptRole);
        connect(serverErrorBox, &QMessageBox::buttonClicked, this, [this](QAbstractButton *button) {
            // Deferred to the event loop, so the new connect starts after the box has finished
            // handling its click.
            if (button == reconnectButton)
                QTimer::singleShot(0, this, &MainDialogWindow::on_pushButtonConnect_clicked);
        });
    }
    // Reconnect is offered only when the words allow it and the current server has a config;
    // without one, Connect would only reset the panel.
    reconnectButton->setVisible(words.offerReconnect && !currentServer.ovpn.isEmpty());
    serverErrorBox->setText(words.text);
    // Not exec(): this runs inside the tunnel driver's notification, which
    // must not be re-entered from a nested event loop.
    serverErrorBox->open();
}

// Stops everything the session showed and puts the menu, main frame and both connection stacks
// back on their first pages.
void MainDialogWindow::showIdleServersPage()
{
    showConnecting(false);
    showRestoring(false);
    clearChart();
    // The timer is stopped only while a session clock is running; the flag is then cleared
    // whatever it was.
    if (sessionTimerRunning)
        sessionTimer->stop();
    sessionTimerRunning = false;
    ui->listWidgetMenuItems->setCurrentRow(0);
    ui->stackedWidgetMainFrame->setCurrentIndex(0);
    ui->stackedWidgetConnectProccess->setCurrentIndex(0);
    ui->stackedWidgetConnectedState->setCurrentIndex(0);
}

// The controller's slot; the drawing is done in showRestoring.
void MainDialogWindow::connectionRestoring(bool restoring)
{
    showRestoring(restoring);
}

void MainDialogWindow::showRestoring(bool restoring)
{
    // Repeated calls with the same state do nothing. Example: connected() calling
    // showRestoring(false) while not restoring leaves the icon and clock alone.
    if (restoring == restoringShown)
        return;
    restoringShown = restoring;
    // Not the green "connected" button: nothing gets through until the
    // tunnel is back. It still disconnects.
    ui->pushButtonDisconect->setIcon(QIcon(restoring ? QStringLiteral(":/resources/common/images/btn_restoring.png")
                                                     : QStringLiteral(":/resources/common/images/btn_connect.png")));
    // The changed name tells screen readers that the button now stands for a restoring tunnel.
    ui->pushButtonDisconect->setAccessibleName(restoring ? tr("Disconnect (restoring the connection)")
                                                         : tr("Disconnect"));
    // Behind the kill switch nothing gets out meanwhile, and the user is told.
    labelBlockedWhileRestoring->setVisible(restoring && sessionBlocks);
    // While restoring, the clock text is replaced, and updateSessionTime keeps it that way. When
    // restoring ends, the clock is redrawn at once if a session is still running.
    if (restoring)
        ui->labelSessionTime->setText(tr("Restoring the connection..."));
    else if (sessionTimerRunning)
        updateSessionTime();
}
