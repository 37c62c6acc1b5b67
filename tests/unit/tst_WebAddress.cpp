// Link addresses from the service open in the browser only when they are
// web pages; the desktop never gets a file, a share or a script.
#include "LoginDialogWindow.h"
#include "WebAddress.h"

#include <QDesktopServices>
#include <QLabel>
#include <QtTest>

namespace {

// Warnings from the "velmora.ui" category, cleared before every test by init.
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

// Keeps only warning-level messages of that one category. Every other message goes on to the
// handler that was installed before, so ordinary test output still appears.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && context.category && QByteArray(context.category) == "velmora.ui")
        warnings.append(text);
    else if (previousHandler)
        previousHandler(type, context, text);
}

// Every scheme an address of the table could have, so nothing ever reaches
// the real desktop even if the helper let it through.
const QStringList caughtSchemes = {"https", "http", "file", "javascript", "c", "ftp", "smb", ""};

} // namespace

class tst_WebAddress : public QObject
{
    Q_OBJECT

public slots:
    // Called by name through QDesktopServices for each caught scheme; it records the URL and
    // launches nothing.
    void open(const QUrl &url) { opened.append(url); }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void addresses_data();
    void addresses();
    void windowLinkToLocalFile();

private:
    QList<QUrl> opened;
};

void tst_WebAddress::initTestCase()
{
    for (const QString &scheme : caughtSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "open");
    // The previous handler is kept so captureMessage can forward to it and cleanupTestCase can
    // restore it.
    previousHandler = qInstallMessageHandler(captureMessage);
}

void tst_WebAddress::init()
{
    opened.clear();
    warnings.clear();
}

void tst_WebAddress::cleanupTestCase()
{
    // Restores logging and removes the scheme handlers, so nothing after this test case is
    // redirected.
    qInstallMessageHandler(previousHandler);
    for (const QString &scheme : caughtSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void tst_WebAddress::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");

    QTest::newRow("https") << "https://www2.velmora.test/account?id=1" << true;
    QTest::newRow("http") << "http://www2.velmora.test/support" << true;
    // A web scheme alone is not enough: an address without a host is refused.
    QTest::newRow("https without a host") << "https:///account" << false;
    QTest::newRow("file") << "file:///usr/bin/xterm#" << false;
    QTest::newRow("file on a share") << "file://server/share/setup.exe" << false;
    QTest::newRow("unc") << "\\\\server\\share\\setup.exe" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("ftp") << "ftp://files.velmora.test/setup.exe" << false;
    QTest::newRow("smb") << "smb://server/share/setup.exe" << false;
    QTest::newRow("bare path") << "/usr/bin/xterm" << false;
    QTest::newRow("windows drive path") << "C:\\Windows\\System32\\calc.exe" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_WebAddress::addresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);

    // Either exactly the URL parsed from the address reaches the handler and no warning is logged,
    // or nothing is opened and one warning saying "not opened" is logged.
    openWebAddress(address);
    if (opens) {
        QCOMPARE(opened, QList<QUrl> {QUrl(address)});
        QVERIFY(warnings.isEmpty());
    } else {
        QCOMPARE(opened, QList<QUrl>());
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(QLatin1String("not opened")), qPrintable(warnings.first()));
    }
}

// The forgotten-password link of the login window, with the service's
// domain pointing at a local file.
void tst_WebAddress::windowLinkToLocalFile()
{
    LoginDialogWindow window;
    const QMap<QString, QString> metadata
        = {{"forgot_password", "file:///usr/bin/xterm#"}, {"signup", "https://www2.velmora.test/signup"}};
    window.prepareLoginForm(metadata, QString(), QString(), false);
    auto *label = window.findChild<QLabel *>(QStringLiteral("labelForgotPassword"));
    QVERIFY(label);
    // Emits the label's linkActivated signal with the link's text, as a click would. The window
    // must refuse the file address and log one warning.
    QVERIFY(QMetaObject::invokeMethod(label, "linkActivated", Q_ARG(QString, "#forgot_your_password")));
    QCOMPARE(opened, QList<QUrl>());
    QCOMPARE(warnings.size(), 1);
}

QTEST_MAIN(tst_WebAddress)
#include "tst_WebAddress.moc"
