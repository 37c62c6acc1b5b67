// What a screen reader finds in every window: each control a user can act
// on has a name, switches say their state, server rows read as one text.
#include "MainDialogWindow.h"
#include "WindowStates.h"

#include <QAccessible>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// Decides which nodes must carry a name: the listed roles always, any other role only when it can
// take keyboard focus.
bool actsOnInput(QAccessibleInterface *iface)
{
    switch (iface->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Table:
    case QAccessible::Cell:
    case QAccessible::ButtonMenu:
        return true;
    default:
        // Anything else the keyboard can reach is a control too.
        return iface->state().focusable;
    }
}

// Names a failing node by its object's objectName, or by its parent's with " > child" when it has
// none, plus the role number, so a failure message points at a widget.
QString describe(QAccessibleInterface *iface)
{
    QObject *object = iface->object();
    QString where = object ? object->objectName() : QString();
    if (where.isEmpty() && iface->parent() && iface->parent()->object())
        where = iface->parent()->object()->objectName() + QLatin1String(" > child");
    return QStringLiteral("%1 (role %2)").arg(where).arg(int(iface->role()));
}

// Walks the tree under iface; shown controls without a name are collected.
void collectUnnamed(QAccessibleInterface *iface, QStringList &unnamed, int depth = 0)
{
    // The limit of 64 levels stops the walk on a tree deeper than any window should be.
    if (!iface || !iface->isValid() || depth > 64)
        return;
    // An invisible node ends the walk for its whole subtree, so hidden stack pages are never
    // checked.
    if (iface->state().invisible)
        return;
    // A name of only spaces counts as no name.
    if (actsOnInput(iface) && iface->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << describe(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        collectUnnamed(iface->child(i), unnamed, depth + 1);
}

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

class tst_WindowAccessibility : public QObject
{
    Q_OBJECT

private slots:
    // One row per window state, named after it; the row carries only an index, so the test relies
    // on all() giving the same list in the same order on each call.
    void everyControlHasAName_data()
    {
        QTest::addColumn<int>("index");
        const std::vector<WindowStates::State> states = WindowStates::all();
        for (size_t i = 0; i < states.size(); ++i)
            QTest::newRow(qPrintable(states[i].name)) << int(i);
    }

    void everyControlHasAName()
    {
        QFETCH(int, index);
        const std::unique_ptr<QWidget> window = WindowStates::all().at(size_t(index)).build();
        QAccessibleInterface *root = accessible(window.get());
        QVERIFY(root);
        // A root with no children would leave nothing to check and pass without proving anything.
        QVERIFY(root->childCount() > 0);
        QStringList unnamed;
        collectUnnamed(root, unnamed);
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("no accessible name: ") + unnamed.join(", ")));
    }

    // The walk itself must see a nameless control, or it proves nothing.
    void walkFindsANamelessButton()
    {
        QWidget window;
        auto *button = new QPushButton(&window);
        // An icon alone gives the button no text, so Qt has nothing to name it with.
        button->setIcon(QIcon(QStringLiteral(":/resources/common/images/btn_enter.png")));
        // Shown so that the button is not invisible and skipped by the walk.
        window.show();
        QStringList unnamed;
        collectUnnamed(accessible(&window), unnamed);
        QCOMPARE(unnamed.size(), 1);
        // Naming that one button must empty the list, proving the earlier count came from it.
        button->setAccessibleName(QStringLiteral("Enter"));
        unnamed.clear();
        collectUnnamed(accessible(&window), unnamed);
        QVERIFY(unnamed.isEmpty());
    }

    // Each row gives a QStackedWidget's objectName and the text its accessible name begins with.
    void switchesSayTheirState_data()
    {
        QTest::addColumn<QString>("pages");
        QTest::addColumn<QString>("setting");
        QTest::newRow("autorun") << "stackedWidgetAutorun"
                                 << "Run on startup";
        QTest::newRow("tray icon") << "stackedWidgetTrayIcon"
                                   << "Show tray icon";
    }

    void switchesSayTheirState()
    {
        QFETCH(QString, pages);
        QFETCH(QString, setting);
        const std::unique_ptr<QWidget> window = WindowStates::build(QStringLiteral("main/settings"));
        QVERIFY(window);
        auto *stack = window->findChild<QStackedWidget *>(pages);
        QVERIFY(stack);
        // Two rounds flip the switch there and back, so both the on and off names are checked
        // whatever state the window starts in.
        for (int round = 0; round < 2; ++round) {
            // Page 0 of the stack stands for the on state.
            const bool on = stack->currentIndex() == 0;
            const QString expected = setting + (on ? QLatin1String(": on") : QLatin1String(": off"));
            auto *visible = qobject_cast<QPushButton *>(stack->currentWidget()->findChild<QPushButton *>());
            QVERIFY(visible);
            QCOMPARE(accessible(visible)->text(QAccessible::Name), expected);
            // The stack itself reads the same as its visible button.
            QCOMPARE(accessible(stack)->text(QAccessible::Name), expected);
            // Toggle: the switch's name follows.
            visible->click();
            QCOMPARE(stack->currentIndex() == 0, !on);
            const QString after = setting + (on ? QLatin1String(": off") : QLatin1String(": on"));
            QCOMPARE(accessible(stack)->text(QAccessible::Name), after);
        }
    }

    void serverRowsReadAsOneText()
    {
        const std::unique_ptr<QWidget> window = WindowStates::build(QStringLiteral("main/all-servers"));
        QVERIFY(window);
        auto *table = window->findChild<QTableWidget *>(QStringLiteral("tableWidgetAllServers"));
        QVERIFY(table);
        QAccessibleTableInterface *cells = accessible(table)->tableInterface();
        QVERIFY(cells);
        const std::vector<WindowStates::SampleServer> servers = WindowStates::sampleServers();
        QCOMPARE(table->rowCount(), int(servers.size()));
        for (int row = 0; row < table->rowCount(); ++row) {
            const WindowStates::SampleServer &s = servers.at(size_t(row));
            // A ping of "999ms" is read as "no answer" instead of as a time.
            const QString rtt = s.ping == QLatin1String("999ms") ? QStringLiteral("no answer") : s.ping;
            const QString expected
                = QStringLiteral("%1, %2, %3, round-trip time %4").arg(s.country, s.name, s.host, rtt);
            // Each of the first three cells speaks the whole row, so a reader hears the full text
            // from any of them.
            for (int column = 0; column < 3; ++column) {
                QAccessibleInterface *cell = cells->cellAt(row, column);
                QVERIFY(cell);
                QCOMPARE(cell->text(QAccessible::Name), expected);
            }
            // The star says whose it is and its state.
            QAccessibleInterface *star = cells->cellAt(row, 3);
            QVERIFY(star);
            QCOMPARE(star->text(QAccessible::Name), QStringLiteral("%1: not a favourite").arg(s.name));
        }
        // What the table shows is unchanged.
        QCOMPARE(table->item(0, 1)->text(), servers.at(0).name);
        QCOMPARE(table->item(0, 2)->text(), servers.at(0).ping);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(tst_WindowAccessibility)
#include "tst_WindowAccessibility.moc"
