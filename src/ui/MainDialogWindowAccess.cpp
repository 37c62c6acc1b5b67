// What screen readers say for the main window's controls, and the keyboard
// road through it.
#include "FocusRing.h"
#include "MainDialogWindow.h"
#include "ui_MainDialogWindow.h"

#include <QAccessible>
#include <QShortcut>

void MainDialogWindow::setUpAccessibility()
{
    ui->pushButtonConnect->setAccessibleName(tr("Connect"));
    ui->pushButtonConnect->setAccessibleDescription(tr("Connects to the current server"));
    ui->pushButtonDisconect->setAccessibleName(tr("Disconnect"));
    ui->pushButtonDisconect->setAccessibleDescription(tr("Ends the VPN connection"));

    // Each switch shows one button per state, so every button names its
    // setting with the state it shows; the switch itself follows the page.
    struct Switch
    {
        QStackedWidget *pages;
        QPushButton *onButton;
        QPushButton *offButton;
        QString setting;
    };
    const Switch switches[] = {
        {ui->stackedWidgetAutorun, ui->pushButtonDisableAutorun, ui->pushButtonEnableAutorun, tr("Run on startup")},
        {ui->stackedWidgetTrayIcon, ui->pushButtonDisableTrayIcon, ui->pushButtonEnableTrayIcon, tr("Show tray icon")},
        {ui->stackedWidgetSetDNS, ui->pushButtonDisableSetDNS, ui->pushButtonEnableSetDNS,
         tr("Set DNS server adresses")},
        {ui->stackedWidgetKillSwitch, ui->pushButtonDisableKillSwitch, ui->pushButtonEnableKillSwitch,
         tr("Block the internet when the VPN is down")},
    };
    for (const Switch &s : switches) {
        const QString onText = tr("%1: on").arg(s.setting);
        const QString offText = tr("%1: off").arg(s.setting);
        s.onButton->setAccessibleName(onText);
        s.onButton->setAccessibleDescription(tr("Press to turn it off"));
        s.offButton->setAccessibleName(offText);
        s.offButton->setAccessibleDescription(tr("Press to turn it on"));
        QStackedWidget *pages = s.pages;
        auto name = [pages, onText, offText](int page) {
            pages->setAccessibleName(page == 0 ? onText : offText);
            QAccessibleEvent event(pages, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        };
        name(pages->currentIndex());
        connect(pages, &QStackedWidget::currentChanged, this, name);
    }

    // While connecting, the busy animation is the cancel button.
    ui->widgetConnectionProcessAnimation->setAccessibleName(tr("Cancel connecting"));
    ui->widgetConnectionProcessAnimation->setAccessibleDescription(tr("Press to stop connecting"));
    ui->widgetConnectionProcessAnimation->setToolTip(tr("Click to cancel"));
    ui->widgetConnectionProcessAnimation->setCursor(Qt::PointingHandCursor);
    ui->widgetConnectionProcessAnimation->installEventFilter(this);
    // Clicks on the picture reach the widget itself.
    for (QWidget *part : ui->widgetConnectionProcessAnimation->findChildren<QWidget *>())
        part->setAttribute(Qt::WA_TransparentForMouseEvents);

    ui->listWidgetMenuItems->setAccessibleName(tr("Menu"));
    ui->listWidgetLogOut->setAccessibleName(tr("Log out"));
    ui->tableWidgetAllServers->setAccessibleName(tr("All servers"));
    ui->tableWidgetAllServers->setAccessibleDescription(pingExplanation());
    ui->tabWidgetServers->setAccessibleName(tr("Servers"));
    ui->tabWidgetSettings->setAccessibleName(tr("Settings"));
    ui->tabWidgetAbout->setAccessibleName(tr("About"));
    ui->graphicsViewChart->setAccessibleName(tr("Traffic chart"));
    ui->graphicsViewChart->setAccessibleDescription(tr("Sent and received megabits per second"));
    // Nothing in the chart reacts to keys; Tab passes it by.
    ui->graphicsViewChart->setFocusPolicy(Qt::NoFocus);
    ui->graphicsViewChart->viewport()->setFocusPolicy(Qt::NoFocus);
    ui->labelAboutDomain->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

    // Return on a server row chooses it, like a double click, and leaves
    // the focus on the connect button.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *choose = new QShortcut(key, ui->tableWidgetAllServers, nullptr, nullptr, Qt::WidgetShortcut);
        connect(choose, &QShortcut::activated, this, [this] {
            const int row = ui->tableWidgetAllServers->currentRow();
            if (row < 0)
                return;
            on_tableWidgetAllServers_cellDoubleClicked(row, ui->tableWidgetAllServers->currentColumn());
            QWidget *button = ui->stackedWidgetConnectProccess->currentWidget()->findChild<QPushButton *>();
            if (button && button->isEnabled())
                button->setFocus(Qt::TabFocusReason);
        });
    }

    // Return on a menu row does what a click does (Help and My profile open
    // their pages, Log out logs out), so the keyboard reaches them too.
    for (QListWidget *list : {ui->listWidgetMenuItems, ui->listWidgetLogOut}) {
        for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
            auto *activate = new QShortcut(key, list, nullptr, nullptr, Qt::WidgetShortcut);
            connect(activate, &QShortcut::activated, list, [list] {
                if (QListWidgetItem *item = list->currentItem())
                    emit list->itemClicked(item);
            });
        }
    }

    followFocusWithRing(this);
}

void MainDialogWindow::nameServerRows()
{
    // One text per row, so a screen reader can say the whole server at once.
    QTableWidget *table = ui->tableWidgetAllServers;
    const QString favouriteText = tr("%1, favourite");
    for (int row = 0; row < table->rowCount(); ++row) {
        const int index = serverIndexAtRow(row);
        if (index < 0)
            continue;
        const ServerEntry &entry = servers.at(index);
        const QString text = tr("%1, %2, %3, round-trip time %4")
                                 .arg(entry.country, entry.name, entry.hostname,
                                      entry.ping == QLatin1String("999ms") ? tr("no answer") : entry.ping);
        const bool favourite = favouriteHosts.contains(entry.hostname);
        for (int column = 0; column < table->columnCount(); ++column) {
            QTableWidgetItem *item = table->item(row, column);
            if (!item)
                continue;
            if (column == 3) {
                // The star says its state, and how to change it.
                item->setData(Qt::AccessibleTextRole,
                              favourite ? tr("%1: favourite").arg(entry.name)
                                        : tr("%1: not a favourite").arg(entry.name));
                item->setData(Qt::AccessibleDescriptionRole, tr("Press Space to add or remove the favourite"));
            } else {
                item->setData(Qt::AccessibleTextRole, favourite ? favouriteText.arg(text) : text);
            }
        }
        if (QTableWidgetItem *ping = table->item(row, 2))
            ping->setToolTip(pingExplanation());
    }
}

QString MainDialogWindow::pingExplanation()
{
    return tr("Round-trip time to the server: green is quick (below 100 ms), orange is slower (below 250 ms), red "
              "is slow. \"999ms\" means the server did not answer.");
}
