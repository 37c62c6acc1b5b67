#include "PasswordKeychain.h"
#include "SettingsStore.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>

#include <wincred.h>
#endif

namespace {

// Not the client's own: under Wine other tests of the run share the registry.
const QString organisation = QStringLiteral("Velmora Keychain Test");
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

#ifdef Q_OS_WIN
// The secret of the client's entry, read past PasswordKeychain.
QByteArray credentialBlob()
{
    const std::wstring target = (service + QStringLiteral("/password")).toStdWString();
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return QByteArray();
    const QByteArray blob(reinterpret_cast<const char *>(credential->CredentialBlob),
                          int(credential->CredentialBlobSize));
    CredFree(credential);
    return blob;
}
#else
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
#endif

} // namespace

// The remembered password against a real keychain: a GNOME keyring in a
// private D-Bus session (tests/support/with-keyring.sh) on Linux, the
// Credential Manager of the run's own Wine prefix on Windows.
class tst_PasswordKeychain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void rememberedPasswordLivesInTheKeychain();
    void changedPasswordReplacesTheOld();
    void notRememberedLeavesNothing();
    void oldPasswordMovesIntoTheKeychain();
    void refusedKeychainLosesNothing();
};

void tst_PasswordKeychain::initTestCase()
{
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs the private session of with-keyring.sh");
#endif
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

void tst_PasswordKeychain::cleanupTestCase()
{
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
#ifdef Q_OS_WIN
    QCOMPARE(credentialBlob(), QByteArray("s3cret-pw"));
#else
    QVERIFY(!keyringFiles().isEmpty());
    QVERIFY(!keyringFiles().contains("s3cret-pw"));
#endif
}

void tst_PasswordKeychain::changedPasswordReplacesTheOld()
{
    writeLoginSettings(QStringLiteral("demo@velmora.test"), QStringLiteral("first"), true, organisation, application);
    // Beyond Latin-1, which the settings' scrambled value cannot keep.
    const QString second = QStringLiteral("sec\u0436ond \u20ac");
    writeLoginSettings(QStringLiteral("demo@velmora.test"), second, true, organisation, application);
    QCOMPARE(readLoginSetting(Password, organisation, application).toString(), second);
    QCOMPARE(keychainPassword(), second);
    QVERIFY(!storedValue(QStringLiteral("password")).isValid());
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

// A keychain that refuses: the password stays in the settings, nothing is
// lost, the log says why. On Linux a locked keychain whose unlock prompt
// cannot be shown. Wine's Credential Manager has no lock and no user who
// could deny: the one refusal it shows is of a secret larger than a
// credential holds (about 18 KB).
void tst_PasswordKeychain::refusedKeychainLosesNothing()
{
#ifdef Q_OS_WIN
    const QString password = QString(20000, QLatin1Char('x'));
#else
    const QString password = QStringLiteral("while-locked");
    QVERIFY(callSecretService(QStringLiteral("Lock")));
#endif
    writeLoginSettings(QStringLiteral("demo@velmora.test"), password, true, organisation, application);
    QCOMPARE(scramblePassword(storedValue(QStringLiteral("password")).toString()), password);
    QVERIFY2(messages.join('\n').contains(QStringLiteral("refused")), qPrintable(messages.join('\n')));
    // The migration waits for a keychain that takes it.
    QCOMPARE(readLoginSetting(Password, organisation, application).toString(), password);
    QVERIFY(storedValue(QStringLiteral("password")).isValid());
}

QTEST_GUILESS_MAIN(tst_PasswordKeychain)
#include "tst_PasswordKeychain.moc"
