#include "PasswordKeychain.h"
#include "SettingsStore.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QtTest>

namespace {

const QString organisation = QStringLiteral("Velmora Networks");
const QString application = QStringLiteral("velmora");
const QString service = application + QLatin1Char('/') + organisation;

QStringList messages;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    messages << message;
}

// What the settings file itself holds, read past SettingsStore.
QVariant storedValue(const QString &key)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    return settings.value(QStringLiteral("login/") + key);
}

QString keychainPassword(PasswordKeychain::Result *result = nullptr)
{
    QString password;
    const PasswordKeychain::Result read = PasswordKeychain::read(service, &password);
    if (result)
        *result = read;
    return password;
}

// Every byte of the keyring files: the password must not be there in clear.
QByteArray keyringFiles()
{
    QByteArray all;
    QDirIterator files(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/keyrings"), QDir::Files);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

bool callSecretService(const QString &method)
{
    return QProcess::execute(QStringLiteral("dbus-send"),
                             {QStringLiteral("--session"), QStringLiteral("--dest=org.freedesktop.secrets"),
                              QStringLiteral("--type=method_call"), QStringLiteral("--print-reply"),
                              QStringLiteral("/org/freedesktop/secrets"),
                              QStringLiteral("org.freedesktop.Secret.Service.") + method,
                              QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")})
        == 0;
}

} // namespace

// The remembered password against a real GNOME keyring in a private D-Bus
// session (tests/support/with-keyring.sh).
class tst_PasswordKeychain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rememberedPasswordLivesInTheKeychain();
    void changedPasswordReplacesTheOld();
    void notRememberedLeavesNothing();
    void oldPasswordMovesIntoTheKeychain();
    void refusedKeychainLosesNothing();
};

void tst_PasswordKeychain::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs the private session of with-keyring.sh");
    QString why;
    QCOMPARE(int(PasswordKeychain::remove(service, &why)) == int(PasswordKeychain::Result::NoKeychain), false);
    qInstallMessageHandler(capture);
}

void tst_PasswordKeychain::init()
{
    messages.clear();
    PasswordKeychain::remove(service);
    QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation, application).clear();
}

void tst_PasswordKeychain::rememberedPasswordLivesInTheKeychain()
{
    writeLoginSettings(QStringLiteral("demo@velmora.test"), QStringLiteral("s3cret-pw"), true, organisation,
                       application);
    QCOMPARE(storedValue(QStringLiteral("username")).toString(), QStringLiteral("demo@velmora.test"));
    QCOMPARE(storedValue(QStringLiteral("remember")).toBool(), true);
    QVERIFY2(!storedValue(QStringLiteral("password")).isValid(), "the settings still hold a password");
    QCOMPARE(keychainPassword(), QStringLiteral("s3cret-pw"));
    QCOMPARE(readLoginSetting(Password, organisation, application).toString(), QStringLiteral("s3cret-pw"));
    QVERIFY(!keyringFiles().isEmpty());
    QVERIFY(!keyringFiles().contains("s3cret-pw"));
}

void tst_PasswordKeychain::changedPasswordReplacesTheOld()
{
    writeLoginSettings(QStringLiteral("demo@velmora.test"), QStringLiteral("first"), true, organisation, application);
    writeLoginSettings(QStringLiteral("demo@velmora.test"), QStringLiteral("second"), true, organisation, application);
    QCOMPARE(readLoginSetting(Password, organisation, application).toString(), QStringLiteral("second"));
    QCOMPARE(keychainPassword(), QStringLiteral("second"));
}

// "Remember me" off, as at a sign-in without it: nothing stays anywhere.
void tst_PasswordKeychain::notRememberedLeavesNothing()
{
    writeLoginSettings(QStringLiteral("demo@velmora.test"), QStringLiteral("s3cret-pw"), true, organisation,
                       application);
    writeLoginSettings(QString(), QString(), false, organisation, application);
    PasswordKeychain::Result result = PasswordKeychain::Result::Done;
    keychainPassword(&result);
    QCOMPARE(int(result), int(PasswordKeychain::Result::NotFound));
    QVERIFY(!storedValue(QStringLiteral("password")).isValid());
    QCOMPARE(readLoginSetting(Password, organisation, application).toString(), QString());
}

// A password kept the old way is moved at the next read (the next start)
// and its old value removed.
void tst_PasswordKeychain::oldPasswordMovesIntoTheKeychain()
{
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
        settings.setValue(QStringLiteral("login/username"), QStringLiteral("demo@velmora.test"));
        settings.setValue(QStringLiteral("login/password"), scramblePassword(QStringLiteral("old-pw")));
        settings.setValue(QStringLiteral("login/remember"), true);
    }
    QCOMPARE(readLoginSetting(Password, organisation, application).toString(), QStringLiteral("old-pw"));
    QVERIFY(!storedValue(QStringLiteral("password")).isValid());
    QCOMPARE(keychainPassword(), QStringLiteral("old-pw"));
    QVERIFY(messages.join('\n').contains(QStringLiteral("moved into the keychain")));
    // The next start reads it from the keychain.
    QCOMPARE(readLoginSetting(Password, organisation, application).toString(), QStringLiteral("old-pw"));
}

// A locked keychain whose unlock prompt cannot be shown refuses: the
// password stays in the settings, nothing is lost, the log says why.
void tst_PasswordKeychain::refusedKeychainLosesNothing()
{
    QVERIFY(callSecretService(QStringLiteral("Lock")));
    writeLoginSettings(QStringLiteral("demo@velmora.test"), QStringLiteral("while-locked"), true, organisation,
                       application);
    QCOMPARE(scramblePassword(storedValue(QStringLiteral("password")).toString()), QStringLiteral("while-locked"));
    QVERIFY2(messages.join('\n').contains(QStringLiteral("refused")), qPrintable(messages.join('\n')));
    // The migration waits for a keychain that takes it.
    QCOMPARE(readLoginSetting(Password, organisation, application).toString(), QStringLiteral("while-locked"));
    QVERIFY(storedValue(QStringLiteral("password")).isValid());
}

QTEST_GUILESS_MAIN(tst_PasswordKeychain)
#include "tst_PasswordKeychain.moc"
