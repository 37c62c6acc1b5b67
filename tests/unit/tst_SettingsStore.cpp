/*
 * Tests the settings store. It covers login and main-window settings written and read back under
 * an organisation and application name, and the stored password with and without a keychain,
 * including its self-inverse scrambling. It also covers start-at-login entries (a desktop entry
 * file, or a Task Scheduler task on Windows), the quoting of the desktop entry's Exec line,
 * settings file permissions and the sanitising of titles into folder names. initTestCase makes one
 * save first, to catch the once-a-run keychain message. init then wipes the settings and the
 * autostart entry before each case, so no case sees another's values.
 */
#include "Platform.h"
#include "SettingsStore.h"

#ifdef Q_OS_WIN
#include "AutostartTask_win.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

class tst_SettingsStore : public QObject
{
    Q_OBJECT

    const QString org = QStringLiteral("Test Corp");
    const QString app = QStringLiteral("velmora");

    // The desktop entry path under the generic configuration location; with XDG_CONFIG_HOME set by
    // the harness, it lies in the test's own folder.
    QString autostartFile() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart/velmora.desktop");
    }

#ifdef Q_OS_WIN
    // Builds the path of the Run key under the given root, for QSettings in NativeFormat.
    static QString runKey(const char *root)
    {
        return QLatin1String(root) + QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    }
#endif

private slots:
    void initTestCase()
    {
#ifndef Q_OS_WIN
        // The harness gives every test its own configuration folder (on
        // Windows the settings are in the registry of the run's own prefix).
        QVERIFY(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"));
#endif
        // The first save of the run says that there is no keychain (on
        // Windows the Credential Manager is always there).
        static QStringList first;
        // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture
        // anything and collects messages into a static list instead.
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { first << m; });
        // This save must be the run's first, so that the once-only keychain message is produced
        // here. It uses its own organisation name, so its value stays apart from the settings the
        // cases read.
        writeLoginSettings(QStringLiteral("u"), QStringLiteral("pw"), true, QStringLiteral("velmora-first-run"),
                           QStringLiteral("velmora"));
        // The previous handler is restored before checking, so test failure output is not
        // swallowed by the lambda.
        qInstallMessageHandler(previous);
#ifdef Q_OS_WIN
        QVERIFY2(first.filter(QStringLiteral("keychain")).isEmpty(), qPrintable(first.join('|')));
        // Saving with remember off stores empty values, which removes the credential this first
        // save left behind.
        writeLoginSettings(QString(), QString(), false, QStringLiteral("velmora-first-run"), QStringLiteral("velmora"));
#else
        // Exactly one such message appears for this first save.
        QCOMPARE(first.filter(QStringLiteral("No keychain available")).size(), 1);
#endif
        QCoreApplication::setApplicationName(app);
    }

    void init()
    {
#ifdef Q_OS_WIN
        // The Credential Manager keeps its entry when the registry is cleared.
        writeLoginSettings(QString(), QString(), false, org, app);
#endif
        // Clearing the registry or file alone leaves a Windows Credential Manager entry, hence the
        // empty save first.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, org, app).clear();
#ifdef Q_OS_WIN
        // Both Run keys and the scheduled task are removed, so every case starts with autorun off.
        for (const char *root : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"})
            QSettings(runKey(root), QSettings::NativeFormat).remove(app);
        AutostartTask::remove(app);
#else
        QFile::remove(autostartFile());
#endif
    }

    void firstRunDefaults()
    {
        QCOMPARE(readLoginSetting(UserName, org, app), QVariant(QString()));
        QCOMPARE(readLoginSetting(Password, org, app), QVariant(QString()));
        QCOMPARE(readLoginSetting(Remember, org, app), QVariant(false));
        QCOMPARE(readMainWindowSetting(TrayIcon, org, app), QVariant(false));
        // SetDns is the only setting that defaults to on.
        QCOMPARE(readMainWindowSetting(SetDns, org, app), QVariant(true));
        QCOMPARE(readMainWindowSetting(LastServer, org, app), QVariant(QString()));
        QCOMPARE(readMainWindowSetting(Autorun, org, app), QVariant(false));
        QCOMPARE(readMainWindowSetting(KillSwitch, org, app), QVariant(false));
        // A cast value the readers do not handle yields an invalid QVariant rather than a default.
        QVERIFY(!readLoginSetting(static_cast<LoginSetting>(7), org, app).isValid());
        QVERIFY(!readMainWindowSetting(static_cast<MainWindowSetting>(9), org, app).isValid());
    }

    void loginRoundTrip_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("expectedPassword");
        // Spaces, quotes and backslashes in the password survive the round trip.
        QTest::newRow("remembered ascii") << "user@example.com"
                                          << "p@ss w0rd!~\"\\" << true << "p@ss w0rd!~\"\\";
        QTest::newRow("remembered latin-1") << "anne@example.com" << QStringLiteral("caf\u00e9 \u00ff\u00e0\u00df")
                                            << true << QStringLiteral("caf\u00e9 \u00ff\u00e0\u00df");
#ifdef Q_OS_WIN
        QTest::newRow("above latin-1 kept by the keychain")
            << "ivan@example.com" << QStringLiteral("a\u0436b") << true << QStringLiteral("a\u0436b");
#else
        QTest::newRow("above latin-1 becomes U+0000") << "ivan@example.com" << QStringLiteral("a\u0436b") << true
                                                      << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
#endif
        // With remember off, empty values are stored and read back.
        QTest::newRow("not remembered stores empty") << QString() << QString() << false << QString();
    }

    void loginRoundTrip()
    {
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(bool, remember);
        QFETCH(QString, expectedPassword);

        writeLoginSettings(userName, password, remember, org, app);
        QCOMPARE(readLoginSetting(UserName, org, app).toString(), userName);
        QCOMPARE(readLoginSetting(Password, org, app).toString(), expectedPassword);
        QCOMPARE(readLoginSetting(Remember, org, app).toBool(), remember);
    }

#ifndef Q_OS_WIN
    // The road without a keychain; Windows always has its Credential
    // Manager (tst_PasswordKeychain).
    void passwordIsNotStoredInClear()
    {
        // 24 characters give three blocks of eight, so three positions are left unchanged.
        const QString password = QStringLiteral("abcdefghijklmnopqrstuvwx");
        writeLoginSettings(QStringLiteral("u"), password, true, org, app);
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, org, app);
        // The raw value is read straight from QSettings, bypassing readLoginSetting, to see what
        // lies on disk.
        const QString stored = settings.value(QStringLiteral("login/password")).toString();
        QCOMPARE(stored.size(), password.size());
        for (int i = 0; i < password.size(); ++i) {
            if (i % 8 == 7)
                QCOMPARE(stored.at(i), password.at(i)); // positions 7, 15, 23 are left as they are
            else
                QVERIFY2(stored.at(i) != password.at(i), qPrintable(QStringLiteral("position %1").arg(i)));
        }
    }

    // No keychain (these tests run without a session bus): the password
    // stays in the settings as before, and the log says so once.
    void withoutKeychainSaidOnce()
    {
        static QStringList seen;
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { seen << m; });
        // Two saves in a row: the second must replace the first.
        writeLoginSettings(QStringLiteral("u"), QStringLiteral("pw-1"), true, org, app);
        writeLoginSettings(QStringLiteral("u"), QStringLiteral("pw-2"), true, org, app);
        const QString read = readLoginSetting(Password, org, app).toString();
        qInstallMessageHandler(previous);
        QCOMPARE(read, QStringLiteral("pw-2"));
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, org, app);
        // The raw stored value unscrambles to the latest password, because scrambling undoes
        // itself.
        QCOMPARE(scramblePassword(settings.value(QStringLiteral("login/password")).toString()), QStringLiteral("pw-2"));
        // Said once a run, and earlier cases of this run already saved.
        QVERIFY2(seen.filter(QStringLiteral("No keychain available")).isEmpty(), qPrintable(seen.join('|')));
        // No message with "refused" was logged either.
        QVERIFY(seen.filter(QStringLiteral("refused")).isEmpty());
    }
#endif

    void scrambleIsItsOwnInverse()
    {
        QString all;
        // Covers all 256 Latin-1 code units, 0 through 0xFF; scrambling twice must give back every
        // one of them.
        for (int c = 0; c <= 0xFF; ++c)
            all.append(QChar(c));
        QCOMPARE(scramblePassword(scramblePassword(all)), all);
        // An empty string stays empty.
        QCOMPARE(scramblePassword(QString()), QString());
    }

    void mainWindowRoundTrip()
    {
        // The arguments are autorun, tray icon, set-DNS and last server, as the reads show: the
        // second argument lands in TrayIcon and the third in SetDns.
        writeMainWindowSettings(false, true, false, QStringLiteral("de1.example.net"), org, app);
        QCOMPARE(readMainWindowSetting(TrayIcon, org, app).toBool(), true);
        QCOMPARE(readMainWindowSetting(SetDns, org, app).toBool(), false);
        QCOMPARE(readMainWindowSetting(LastServer, org, app).toString(), QStringLiteral("de1.example.net"));
    }

    void killSwitchRoundTrip()
    {
        // The kill switch has its own writer; writeMainWindowSettings must leave it alone, as the
        // next steps show.
        writeKillSwitchSetting(true, org, app);
        QCOMPARE(readMainWindowSetting(KillSwitch, org, app).toBool(), true);
        // Saving the other settings leaves it as it is.
        writeMainWindowSettings(false, true, true, QString(), org, app);
        QCOMPARE(readMainWindowSetting(KillSwitch, org, app).toBool(), true);
        writeKillSwitchSetting(false, org, app);
        QCOMPARE(readMainWindowSetting(KillSwitch, org, app).toBool(), false);
    }

#ifdef Q_OS_WIN
    // On is a Task Scheduler task of this user's log-on (Windows skips Run
    // values of programs that ask for elevation); nothing machine-wide.
    void autorunEntry()
    {
        // Both Run keys are opened before the write; sync() rereads the registry so that
        // contains() sees the current state.
        QSettings machine(runKey("HKEY_LOCAL_MACHINE"), QSettings::NativeFormat);
        QSettings user(runKey("HKEY_CURRENT_USER"), QSettings::NativeFormat);

        // The return value tells whether autorun is on after the write.
        QVERIFY(writeMainWindowSettings(true, false, true, QString(), org, app));
        QCOMPARE(readMainWindowSetting(Autorun, org, app).toBool(), true);
        QVERIFY(AutostartTask::isRegistered(app));
        machine.sync();
        user.sync();
        QVERIFY(!machine.contains(app));
        QVERIFY(!user.contains(app));

        QVERIFY(!writeMainWindowSettings(false, false, true, QString(), org, app));
        QVERIFY(!AutostartTask::isRegistered(app));
        QCOMPARE(readMainWindowSetting(Autorun, org, app).toBool(), false);
    }

    // Run values that older versions wrote, machine-wide or the user's: they
    // start nothing for a program that asks for elevation, so they do not
    // count as on, and either change of the switch removes them.
    void oldRunValuesRemoved_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("enable");
        QTest::newRow("machine-wide, switched on") << "HKEY_LOCAL_MACHINE" << true;
        QTest::newRow("machine-wide, switched off") << "HKEY_LOCAL_MACHINE" << false;
        QTest::newRow("user's, switched on") << "HKEY_CURRENT_USER" << true;
        QTest::newRow("user's, switched off") << "HKEY_CURRENT_USER" << false;
    }

    void oldRunValuesRemoved()
    {
        QFETCH(QString, root);
        QFETCH(bool, enable);
        // root is passed as a C string to runKey; the value mimics an older entry holding a quoted
        // program path.
        QSettings place(runKey(qPrintable(root)), QSettings::NativeFormat);
        place.setValue(app, QStringLiteral("\"C:\\velmora\\velmora.exe\""));
        place.sync();
        QVERIFY(place.contains(app));
        // A Run value alone does not make autorun read as on.
        QCOMPARE(readMainWindowSetting(Autorun, org, app).toBool(), false);

        // The write returns enable either way, and both directions delete the Run value.
        QCOMPARE(writeMainWindowSettings(enable, false, true, QString(), org, app), enable);
        place.sync();
        QVERIFY(!place.contains(app));
        // Removes the task created when enable was true.
        AutostartTask::remove(app);
    }

    // What the scheduler is given: this user's log-on, the highest
    // privileges, the program by its full path; names and paths are
    // escaped, and the task's name makes no sub-folder.
    void taskDefinition()
    {
        // The ampersand and angle brackets test XML escaping; the path's forward slashes become
        // backslashes in the Command element.
        const QString xml = AutostartTask::definition(QStringLiteral("C:/Program Files/velmora & co/velmora.exe"),
                                                      QStringLiteral("PC\\anna<x>"));
        QVERIFY(
            xml.contains(QStringLiteral("<LogonTrigger><Enabled>true</Enabled><UserId>PC\\anna&lt;x&gt;</UserId>")));
        QVERIFY(xml.contains(
            QStringLiteral("<LogonType>InteractiveToken</LogonType><RunLevel>HighestAvailable</RunLevel>")));
        QVERIFY(xml.contains(QStringLiteral("<Command>C:\\Program Files\\velmora &amp; co\\velmora.exe</Command>")));
        QVERIFY(!xml.contains(QStringLiteral("<Arguments>")));
        // The user's domain part is dropped with its backslash, so the name makes no sub-folder,
        // while the user part remains.
        const QString name = AutostartTask::taskName(app, QStringLiteral("PC\\anna"));
        QVERIFY(!name.contains(QLatin1Char('\\')));
        QVERIFY(name.contains(QStringLiteral("anna")));
    }
#else
    void autorunEntry()
    {
        QVERIFY(writeMainWindowSettings(true, false, true, QString(), org, app));
        QVERIFY(QFile::exists(autostartFile()));
        QCOMPARE(readMainWindowSetting(Autorun, org, app).toBool(), true);

        QFile entry(autostartFile());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        // Exec holds the running program's own path, in double quotes.
        QVERIFY(text.contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
        entry.close();

        // Writing on again leaves exactly one file in the autostart folder.
        QVERIFY(writeMainWindowSettings(true, false, true, QString(), org, app));
        const QDir autostartDir(QFileInfo(autostartFile()).absolutePath());
        QCOMPARE(autostartDir.entryList(QDir::Files), QStringList {QStringLiteral("velmora.desktop")});

        // Switching off deletes the file and returns false.
        QVERIFY(!writeMainWindowSettings(false, false, true, QString(), org, app));
        QVERIFY(!QFile::exists(autostartFile()));
        QCOMPARE(readMainWindowSetting(Autorun, org, app).toBool(), false);
    }

    // The entry cannot be written (a folder stands where it belongs): the
    // write reports autorun as off, which the switch then shows.
    void autorunRefusedReportsOff()
    {
        // mkpath makes a directory at the entry's path, so the file cannot be written. rmdir
        // afterwards lets later cases write the entry again.
        QVERIFY(QDir().mkpath(autostartFile()));
        QVERIFY(!writeMainWindowSettings(true, false, true, QString(), org, app));
        QVERIFY(QDir().rmdir(autostartFile()));
    }

    void desktopEntryExecQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");

        // The path is always wrapped in double quotes, even without blanks.
        QTest::newRow("plain") << "/usr/lib/velmora/velmora"
                               << "\"/usr/lib/velmora/velmora\"";
        QTest::newRow("blank") << "/opt/my apps/velmora"
                               << "\"/opt/my apps/velmora\"";
        // Each percent sign is doubled, so no part of the path reads as a field code.
        QTest::newRow("percent doubled") << "/opt/100%/velmora"
                                         << "\"/opt/100%%/velmora\"";
        QTest::newRow("field code look-alike") << "/opt/%f/velmora"
                                               << "\"/opt/%%f/velmora\"";
        // A backslash is escaped by the quoting and that again by the string
        // rules: four in the file for one in the path.
        QTest::newRow("backslash") << "/opt/a\\b/velmora"
                                   << "\"/opt/a\\\\\\\\b/velmora\"";
        // The quote is escaped with a backslash, and the string rules double that backslash: the
        // file holds a\\"b.
        QTest::newRow("double quote") << "/opt/a\"b/velmora"
                                      << "\"/opt/a\\\\\"b/velmora\"";
        // A dollar sign and backticks get the same doubled-backslash escape as the quote.
        QTest::newRow("dollar and backtick") << "/opt/$x`y`/velmora"
                                             << "\"/opt/\\\\$x\\\\`y\\\\`/velmora\"";
        // A newline becomes backslash and n, so the entry stays on one line.
        QTest::newRow("newline") << "/opt/a\nb/velmora"
                                 << "\"/opt/a\\nb/velmora\"";
    }

    void desktopEntryExecQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(Platform::desktopEntryExec(path), exec);
    }

    // The settings hold the scrambled password: only the owner may read them,
    // also when an older version left the file readable by others.
    void settingsFileIsOwnerOnly()
    {
        // On these systems the settings file path comes from QSettings' fileName().
        const QString path = QSettings(QSettings::NativeFormat, QSettings::UserScope, org, app).fileName();
        // A mask of every group and other permission bit, which must all end up clear.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // The file is removed first, so the write below creates it afresh.
        QFile::remove(path);
        writeLoginSettings(QStringLiteral("user@example.com"), QStringLiteral("secret"), true, org, app);
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        QVERIFY(QFile::permissions(path) & QFileDevice::ReadOwner);

        // Widens the permissions as an older file might have them. The next save, of any settings,
        // must narrow them again without losing the password.
        QVERIFY(
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        writeMainWindowSettings(false, true, true, QString(), org, app);
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        QCOMPARE(readLoginSetting(Password, org, app).toString(), QStringLiteral("secret"));
    }
#endif

    void otherOrganisationFindsNothing()
    {
        // Values written under org are not found under another organisation name, which reads only
        // defaults.
        writeLoginSettings(QStringLiteral("user@example.com"), QStringLiteral("secret"), true, org, app);
        writeMainWindowSettings(false, true, false, QStringLiteral("host"), org, app);
        const QString other = QStringLiteral("Renamed Corp");
        QCOMPARE(readLoginSetting(UserName, other, app).toString(), QString());
        QCOMPARE(readLoginSetting(Password, other, app).toString(), QString());
        QCOMPARE(readLoginSetting(Remember, other, app).toBool(), false);
        QCOMPARE(readMainWindowSetting(TrayIcon, other, app).toBool(), false);
        QCOMPARE(readMainWindowSetting(SetDns, other, app).toBool(), true);
        QCOMPARE(readMainWindowSetting(LastServer, other, app).toString(), QString());
    }

    void folderName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("folder");
        // settingsFolderName keeps letters, spaces and inner dots, and turns every slash,
        // backslash, colon, line break and NUL into "_".
        QTest::newRow("plain") << "Velmora Networks"
                               << "Velmora Networks";
        QTest::newRow("trailing dot kept") << "Velmora Networks Ltd."
                                           << "Velmora Networks Ltd.";
        QTest::newRow("letters outside ascii")
            << QStringLiteral("Z\u00fcrich \u0436") << QStringLiteral("Z\u00fcrich \u0436");
        QTest::newRow("empty") << ""
                               << "";
        // Each slash becomes one underscore, so "../" turns into ".._" and the name cannot climb
        // out.
        QTest::newRow("climbs out") << "../../../../tmp/shared-drop"
                                    << ".._.._.._.._tmp_shared-drop";
        QTest::newRow("absolute") << "/tmp/shared-drop"
                                  << "_tmp_shared-drop";
        QTest::newRow("backslashes") << "..\\..\\Users\\Public"
                                     << ".._.._Users_Public";
        // The colon and the backslash each become "_", giving "C__drop".
        QTest::newRow("drive") << "C:\\drop"
                               << "C__drop";
        // A name of only dots has every dot replaced, so "." becomes "_" and ".." becomes "__".
        QTest::newRow("dot") << "."
                             << "_";
        QTest::newRow("dot dot") << ".."
                                 << "__";
        // Surrounding spaces do not keep ".." intact: the dots still become underscores, while
        // "Ltd." above keeps its dot.
        QTest::newRow("dots and spaces") << " .. "
                                         << " __ ";
        QTest::newRow("line break") << "a\nb"
                                    << "a_b";
        // fromUtf8 with an explicit length of 3 keeps the embedded NUL.
        QTest::newRow("nul") << QString::fromUtf8("a\0b", 3) << "a_b";
    }

    void folderName()
    {
        QFETCH(QString, title);
        QFETCH(QString, folder);
        const QString name = settingsFolderName(title);
        QCOMPARE(name, folder);
        // Besides the exact match, every row must be free of separators and must not be "." or
        // "..".
        QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
        QVERIFY(name != QLatin1String(".") && name != QLatin1String(".."));
    }

    // Settings filed under a hostile title stay inside the configuration folder.
    void hostileTitleStaysInside()
    {
        const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // The sanitised hostile title is used as the organisation, and the settings file must sit
        // directly in the folder of that name under the configuration folder.
        const QString organisation = settingsFolderName(QStringLiteral("../../../../tmp/shared-drop"));
        writeLoginSettings(QStringLiteral("user@example.com"), QStringLiteral("secret"), true, organisation, app);
        const QString file = QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation, app).fileName();
#ifdef Q_OS_WIN
        // A key of its own under the user's Software key.
        Q_UNUSED(configHome);
        // On Windows the organisation becomes one registry key under HKEY_CURRENT_USER\Software.
        QCOMPARE(file, QStringLiteral("\\HKEY_CURRENT_USER\\Software\\") + organisation + QStringLiteral("\\") + app);
#else
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QCOMPARE(QFileInfo(file).dir().absolutePath(), QDir(configHome).absoluteFilePath(organisation));
        QCOMPARE(QFileInfo(file).dir().dirName(), organisation);
#endif
        QCOMPARE(readLoginSetting(UserName, organisation, app).toString(), QStringLiteral("user@example.com"));
        // init clears only org and app, so this case removes its own settings itself.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation, app).clear();
    }
};

QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_SettingsStore.moc"
