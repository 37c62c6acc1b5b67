/*
 * Checks the two TrayText helpers on texts the service supplies. shown() escapes HTML-special
 * characters when asked and otherwise returns the text unchanged. menuEntry() doubles ampersands
 * so a menu shows the text literally and takes no shortcut from it. Each test reads its input and
 * expected output from the matching _data table.
 */
#include "TrayText.h"

#include <QAction>
#include <QtTest>

// Service texts (the application title, server names) in the tray: shown as
// they stand, never read as markup or as a shortcut marker.
class tst_TrayText : public QObject
{
    Q_OBJECT

private slots:
    void shown_data();
    void shown();
    void menuEntry_data();
    void menuEntry();
};

void tst_TrayText::shown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("plain") << "Connected to Germany/de-1.vpn.example"
                           << "Connected to Germany/de-1.vpn.example";
    QTest::newRow("tags") << "<b>Free</b> VPN"
                          << "&lt;b&gt;Free&lt;/b&gt; VPN";
    QTest::newRow("link") << "<a href=\"https://evil.example\">Update</a>"
                          << "&lt;a href=&quot;https://evil.example&quot;&gt;Update&lt;/a&gt;";
    QTest::newRow("image") << "<img src=\"file:///etc/passwd\">"
                           << "&lt;img src=&quot;file:///etc/passwd&quot;&gt;";
    // An existing entity is escaped again, so the tray shows the five characters exactly as the
    // service sent them.
    QTest::newRow("entity") << "Fast &amp; Safe"
                            << "Fast &amp;amp; Safe";
    QTest::newRow("ampersand") << "Fast & Safe"
                               << "Fast &amp; Safe";
    // A line break is not markup, so it passes through unchanged when escaping.
    QTest::newRow("line break kept") << "velmora\nRestoring"
                                     << "velmora\nRestoring";
}

void tst_TrayText::shown()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(TrayText::shown(text, true), escaped);
    // With false, even tags and ampersands come back untouched. The default differs by platform:
    // Windows gets the raw text, the others the escaped text.
    QCOMPARE(TrayText::shown(text, false), text);
#ifdef Q_OS_WIN
    QCOMPARE(TrayText::shown(text), text);
#else
    QCOMPARE(TrayText::shown(text), escaped);
#endif
}

void tst_TrayText::menuEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("entry");

    QTest::newRow("plain") << "Germany/de-1"
                           << "Germany/de-1";
    QTest::newRow("one") << "Fast & Safe/a"
                         << "Fast && Safe/a";
    QTest::newRow("marker") << "&Exit"
                            << "&&Exit";
    // Every '&' is doubled, so "a&&b" becomes "a&&&&b", which a menu shows as "a&&b".
    QTest::newRow("doubled") << "a&&b"
                             << "a&&&&b";
    QTest::newRow("markup stays") << "<b>x</b>"
                                  << "<b>x</b>";
}

// The entry a real menu shows: no shortcut taken from the service's text.
void tst_TrayText::menuEntry()
{
    QFETCH(QString, text);
    QFETCH(QString, entry);
    QCOMPARE(TrayText::menuEntry(text), entry);
    QAction action(TrayText::menuEntry(text), nullptr);
    // QAction derives iconText from the text by turning "&&" back into "&". Equality with the
    // input shows the doubling is undone exactly and nothing else changed.
    QCOMPARE(action.iconText(), text);
    QVERIFY(action.shortcut().isEmpty());
    // No mnemonic is found in the entry, so no Alt key combination is taken from the service's
    // text.
    QCOMPARE(QKeySequence::mnemonic(action.text()), QKeySequence());
}

QTEST_MAIN(tst_TrayText)
#include "tst_TrayText.moc"
