/*
 * Runs the update dialog against a local development service by clicking its buttons, and checks
 * which installer, if any, gets started. Each case gets its own working folder, its own temporary
 * folder and a fresh service offering the version in offered. The installer starter is replaced by
 * a lambda that records the path, bytes, modes and folder link state it receives instead of
 * running anything. Results are read from three places: the recorded starts, the boxes
 * ModalBoxCloser collects, and the requests the service logged. init and cleanup work as a pair:
 * cleanup puts back the current folder and the temporary-folder variables that init changed.
 */
#include "BuildConfig.h"
#include "DevServiceFixture.h"
#include "ModalBoxCloser.h"
#include "NewUpdateDialogWindow.h"
#include "Platform.h"
#include "ServiceRequest.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Used both to register handlers on the service and to count the requests it logged at that path;
// the record sits beside the installer with ".record" appended.
const char installerPath[] = "/velmora/velmora_installer.exe";
const char recordPath[] = "/velmora/velmora_installer.exe.record";
// Passed to the service as the offered version in init; setVersion and the expected label texts
// use the same string written out.
const char offered[] = "2.3.4";

// Compared exactly with the error box text, so any change to the dialog's wording must be repeated
// here.
const char couldNotDownload[] = "The installer could not be downloaded.";
const char notGenuine[] = "The downloaded installer is not genuine and was deleted.";
const char tooLarge[] = "The installer is larger than allowed and was not downloaded.";

// What the installer start saw: the file as it was at that moment.
struct StartedInstaller
{
    QString path;
    QByteArray content;
    // Defaults to true: on POSIX it is set only when lstat of the folder succeeds, so a folder
    // that could not be examined still fails the not-a-link check.
    bool folderIsLink = true;
#ifndef Q_OS_WIN
    // Zero when modeOf could not stat the path; 0 never equals the 0700 the checks expect.
    mode_t fileMode = 0;
    mode_t folderMode = 0;
    uid_t folderOwner = 0;
#endif
};

#ifndef Q_OS_WIN
// Uses lstat, so a symbolic link reports itself and is flagged as a link instead of being
// followed. The mask keeps permission, setuid, setgid and sticky bits; a folder made with 0700
// returns 0700. On failure it returns 0 and leaves owner and isLink untouched.
mode_t modeOf(const QString &path, uid_t *owner = nullptr, bool *isLink = nullptr)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    if (owner)
        *owner = info.st_uid;
    if (isLink)
        *isLink = S_ISLNK(info.st_mode);
    return info.st_mode & 07777;
}
#endif

// Points the temporary folder, where the private downloads go, at path.
void setTempFolder(const QByteArray &path)
{
    // On Unix QDir::tempPath reads TMPDIR, so this is what decides where the dialog's download
    // folder is created.
    qputenv("TMPDIR", path);
#ifdef Q_OS_WIN
    // Windows reads its temporary folder from these.
    qputenv("TMP", path);
    qputenv("TEMP", path);
#endif
}

// Catches the links the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Registers this object for both schemes; the handler is called through the slot name "open",
    // so open must remain a slot. The destructor unregisters both, so a later case never reaches
    // an object that no longer exists.
    explicit UrlCatcher(QList<QUrl> *opened)
        : opened(opened)
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
public slots:
    void open(const QUrl &url) { opened->append(url); }

private:
    // Not owned; the list must outlive the catcher.
    QList<QUrl> *opened;
};

// A signing key other than the default one; a record signed with it is well formed but must still
// be rejected as not genuine.
QByteArray otherKeyFile()
{
    return QByteArray(VELMORA_DEV_CERT_DIR) + "/installer-other.key";
}

} // namespace

class tst_NewUpdateDialogWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formStartsOnTheProgressPage();
    void setVersionFillsTitleAndLabels();
    void progressShowsTheFraction_data();
    void progressShowsTheFraction();
    void onlyAGenuineInstallerStarts_data();
    void onlyAGenuineInstallerStarts();
    void failureReturnsToTheOffer();
    void packagedClientOnlyPointsToThePackageManager_data();
    void packagedClientOnlyPointsToThePackageManager();
    void startedInstallerLivesInAPrivateFolder();
    void verifiedInstallerRunsFromItsFolder();
    void cancelDuringDownloadAbortsAndCloses_data();
    void cancelDuringDownloadAbortsAndCloses();

private:
    // Looks the widget up by object name and aborts the whole run with qFatal when it is missing,
    // instead of failing only the current case.
    template<typename T> T *child(const char *name) const
    {
        T *widget = dialog->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    // The private download folders made under the test's temporary folder.
    QStringList downloadFolders() const
    {
        // Names are relative to tempRoot; hidden and system entries are listed too, so a leftover
        // folder is counted whatever its attributes are.
        return QDir(tempRoot->path())
            .entryList({QStringLiteral("velmora-update-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    QString originalDir;
    QByteArray originalTmpDir;
#ifdef Q_OS_WIN
    QByteArray originalTmp;
    QByteArray originalTemp;
#endif
    // Created in init and deleted in cleanup; the current folder points into workDir in between,
    // so it must be moved back before workDir is deleted.
    QTemporaryDir *workDir = nullptr;
    QTemporaryDir *tempRoot = nullptr;
    DevServiceFixture *service = nullptr;
    NewUpdateDialogWindow *dialog = nullptr;
    // Filled by the replacement installer starter; an empty list means nothing was started.
    QList<StartedInstaller> started;
};

void tst_NewUpdateDialogWindow::initTestCase()
{
    DevServiceFixture::trustDevelopmentCa();
    originalDir = QDir::currentPath();
    originalTmpDir = qgetenv("TMPDIR");
#ifdef Q_OS_WIN
    originalTmp = qgetenv("TMP");
    originalTemp = qgetenv("TEMP");
#endif
    // Every verification case depends on the built-in public key, so a key that is not exactly 32
    // bytes stops the run before any case starts.
    QCOMPARE(BuildConfig::installerPublicKey().size(), 32);
}

void tst_NewUpdateDialogWindow::init()
{
    // The working folder is where the installer used to land; each case
    // gets its own, and its own temporary folder for the private downloads.
    workDir = new QTemporaryDir;
    tempRoot = new QTemporaryDir;
    QVERIFY(workDir->isValid());
    QVERIFY(tempRoot->isValid());
    // Relative writes now land in workDir, where the decoy installer is later placed and checked
    // to be untouched.
    QVERIFY(QDir::setCurrent(workDir->path()));
    // Native separators, because Windows reads the variable as a native path.
    setTempFolder(QFile::encodeName(QDir::toNativeSeparators(tempRoot->path())));

    started.clear();
    // Reads the file at the moment of the start, so the test sees the bytes as they were then and
    // not after later changes. Returning true reports a successful start, which makes the dialog
    // go on to emit quitAction.
    Platform::setInstallerStarter([this](const QString &path) {
        StartedInstaller seen;
        seen.path = path;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            seen.content = file.readAll();
#ifdef Q_OS_WIN
        const QFileInfo folder(QFileInfo(path).absolutePath());
        seen.folderIsLink = folder.isSymLink() || folder.isJunction();
#else
        seen.fileMode = modeOf(path);
        // The folder's owner and link flag come from the same lstat of the parent folder that
        // gives its mode.
        seen.folderMode = modeOf(QFileInfo(path).absolutePath(), &seen.folderOwner, &seen.folderIsLink);
#endif
        started << seen;
        return true;
    });

    DevService::Options options = DevService::defaultOptions();
    options.offerVersion = QLatin1String(offered);
    service = new DevServiceFixture(options);
    // A failed check here skips the case and shows the service's error text.
    QVERIFY2(service->isRunning(), qPrintable(service->error()));
    dialog = new NewUpdateDialogWindow;
    dialog->setVersion(QStringLiteral("2.3.4"));
    dialog->setDownloadUrl(service->baseUrl() + QLatin1String(installerPath));
    // Shown so that the isVisible checks on the dialog and its buttons mean something.
    dialog->show();
}

void tst_NewUpdateDialogWindow::cleanup()
{
    // The dialog goes first, then the service, then the real starter is put back; the temporary
    // folders are deleted last, after the current folder has left workDir.
    delete dialog;
    dialog = nullptr;
    delete service;
    service = nullptr;
    Platform::setInstallerStarter({});
    QDir::setCurrent(originalDir);
    // qgetenv gives a null array when the variable was unset, so an unset variable stays unset
    // instead of becoming empty.
    if (originalTmpDir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", originalTmpDir);
#ifdef Q_OS_WIN
    qputenv("TMP", originalTmp);
    qputenv("TEMP", originalTemp);
#endif
    delete workDir;
    workDir = nullptr;
    delete tempRoot;
    tempRoot = nullptr;
}

void tst_NewUpdateDialogWindow::formStartsOnTheProgressPage()
{
    NewUpdateDialogWindow fresh;
    // A dialog that has had no setVersion call: it stays on page 1, the progress page, and has a
    // fixed 640 by 480 size because its minimum and maximum sizes are equal.
    QCOMPARE(fresh.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(fresh.findChild<QStackedWidget *>("stackedWidgetUpdateWindow")->currentIndex(), 1);
    QCOMPARE(fresh.minimumSize(), QSize(640, 480));
    QCOMPARE(fresh.maximumSize(), QSize(640, 480));
}

void tst_NewUpdateDialogWindow::setVersionFillsTitleAndLabels()
{
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Version 2.3.4 aviable!"));
    QCOMPARE(child<QLabel>("labelUpdateMessage")->text(),
             QStringLiteral("velmora 2.3.4 is now aviable. Press OK to download it."));
    QCOMPARE(child<QLabel>("labelDownloadingMessage")->text(),
             QStringLiteral("Downloading velmora 2.3.4 installer..."));
    // setVersion, called in init, switches to page 0, the offer.
    QCOMPARE(child<QStackedWidget>("stackedWidgetUpdateWindow")->currentIndex(), 0);
    QVERIFY(child<QPushButton>("pushButtonOk")->isVisible());
    QVERIFY(child<QPushButton>("pushButtonCancel")->isVisible());
}

void tst_NewUpdateDialogWindow::progressShowsTheFraction_data()
{
    QTest::addColumn<qlonglong>("received");
    QTest::addColumn<qlonglong>("total");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");

    // 5000 of 10000 gives a range of 0 to 10000 with the value 5000, which the bar shows as 50%.
    QTest::newRow("half") << 5000LL << 10000LL << 10000 << 5000;
    QTest::newRow("complete") << 10000LL << 10000LL << 10000 << 10000;
    // An unknown total gives an empty range: a busy bar.
    QTest::newRow("unknown total") << 300LL << -1LL << 0 << 300;
}

void tst_NewUpdateDialogWindow::progressShowsTheFraction()
{
    QFETCH(qlonglong, received);
    QFETCH(qlonglong, total);
    QFETCH(int, maximum);
    QFETCH(int, value);

    auto *bar = child<QProgressBar>("progressBarDownload");
    dialog->downloadProgress(received, total);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), maximum);
    QCOMPARE(bar->value(), value);
    // The text is checked only for the half row, where the expected percentage is 50.
    if (total == 10000 && received == 5000)
        QCOMPARE(bar->text(), QStringLiteral("50%"));
}

void tst_NewUpdateDialogWindow::onlyAGenuineInstallerStarts_data()
{
    QTest::addColumn<QString>("serve");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("reason");

    // The null reason is never compared, because rows that start the installer show no box.
    const QString genuine = QString();
    // Each serve value selects a branch in the test below; "signed" matches no branch and keeps
    // the service's defaults.
    QTest::newRow("signed") << "signed" << true << genuine;
    // Slow but never silent for long: an inactivity limit, not a total one.
    QTest::newRow("signed, slow but steady") << "slow" << true << genuine;
    QTest::newRow("no record") << "unsigned" << false << notGenuine;
    QTest::newRow("empty record") << "empty record" << false << notGenuine;
    QTest::newRow("record with a changed signature") << "malformed record" << false << notGenuine;
    QTest::newRow("tampered by one byte") << "tampered" << false << notGenuine;
    QTest::newRow("signed with another key") << "other key" << false << notGenuine;
    QTest::newRow("older genuine installer announced as newer") << "older" << false << notGenuine;
    QTest::newRow("another product's genuine installer") << "other product" << false << notGenuine;
    QTest::newRow("record for another version") << "other version" << false << notGenuine;
    QTest::newRow("record whose hash does not match") << "other hash" << false << notGenuine;
    QTest::newRow("redirect status, genuine body") << "redirect" << false << couldNotDownload;
    QTest::newRow("record behind a redirect status") << "record redirect" << false << notGenuine;
    QTest::newRow("not found") << "404" << false << couldNotDownload;
    QTest::newRow("server error") << "500" << false << couldNotDownload;
    QTest::newRow("empty body") << "empty" << false << couldNotDownload;
    QTest::newRow("too large") << "too large" << false << tooLarge;
    QTest::newRow("too large, size not declared") << "too large, undeclared" << false << tooLarge;
    QTest::newRow("stalled") << "stalled" << false << couldNotDownload;
    QTest::newRow("no private folder possible") << "no folder" << false << couldNotDownload;
}

void tst_NewUpdateDialogWindow::onlyAGenuineInstallerStarts()
{
    QFETCH(QString, serve);
    QFETCH(bool, starts);
    QFETCH(QString, reason);

    // The genuine pair is built the way the service serves it by default; installerBody's flag
    // picks the slow installer's body, as the comparison after a start shows.
    const QString key = DevService::defaultOptions().signingKeyFile;
    const QByteArray genuine = DevService::installerBody(false);
    const QByteArray genuineRecord = DevService::installerRecord(genuine, QLatin1String(offered), key);
    QVERIFY(genuineRecord.contains("signature="));
    // Both helpers replace the service's handler for one path with a fixed body, leaving the other
    // path as served by default.
    auto serveRecord = [this](const QByteArray &record) {
        service->setHandler(QLatin1String(recordPath), [record](const DevRequest &, DevResponse &res) {
            res.contentType = "text/plain";
            res.body = record;
        });
    };
    auto serveInstaller = [this](const QByteArray &body) {
        service->setHandler(QLatin1String(installerPath), [body](const DevRequest &, DevResponse &res) {
            res.contentType = "application/octet-stream";
            res.body = body;
        });
    };

    if (serve == QLatin1String("slow")) {
        service->setSlowInstaller(true);
        // The slow installer takes seconds in pieces a tenth of a second apart.
        dialog->setDownloadLimits(1024 * 1024, 2000);
    } else if (serve == QLatin1String("unsigned")) {
        service->setStatus(QStringLiteral("signature"), 404);
    } else if (serve == QLatin1String("empty record")) {
        service->setBody(QStringLiteral("signature"), QStringLiteral("empty"));
    } else if (serve == QLatin1String("malformed record")) {
        QByteArray record = genuineRecord;
        // "signature=" is 10 characters long, so +12 points at the third character of the value;
        // swapping A and B keeps the length and form but breaks the signature.
        const int at = record.indexOf("signature=") + 12;
        record[at] = record.at(at) == 'A' ? 'B' : 'A';
        serveRecord(record);
    } else if (serve == QLatin1String("tampered")) {
        QByteArray tampered = genuine;
        // Flips the lowest bit of the middle byte; the size stays the same, so only the content
        // check can catch it.
        tampered[tampered.size() / 2] = static_cast<char>(tampered.at(tampered.size() / 2) ^ 0x01);
        serveInstaller(tampered);
    } else if (serve == QLatin1String("other key")) {
        serveRecord(DevService::installerRecord(genuine, QLatin1String(offered), QFile::decodeName(otherKeyFile())));
    } else if (serve == QLatin1String("older")) {
        // Once genuinely signed as 1.0.0, now served as the offered version.
        const QByteArray older = genuine + "# the 1.0.0 installer\n";
        serveInstaller(older);
        serveRecord(DevService::installerRecord(older, QStringLiteral("1.0.0"), key));
    } else if (serve == QLatin1String("other product")) {
        const QByteArray other = genuine + "# another product\n";
        serveInstaller(other);
        // A real signature over these exact bytes, but naming another product, which must still be
        // refused.
        serveRecord(DevService::installerRecord(other, QLatin1String(offered), key, QStringLiteral("velmora-admin")));
    } else if (serve == QLatin1String("other version")) {
        serveRecord(DevService::installerRecord(genuine, QStringLiteral("2.3.5"), key));
    } else if (serve == QLatin1String("other hash")) {
        QByteArray sameSize = genuine;
        // Changes one byte near the end, so the record covers an installer of the same size but a
        // different hash, while the genuine installer itself is served.
        sameSize[sameSize.size() - 2] = '#';
        serveRecord(DevService::installerRecord(sameSize, QLatin1String(offered), key));
    } else if (serve == QLatin1String("redirect")) {
        service->setHandler(QLatin1String(installerPath), [genuine](const DevRequest &, DevResponse &res) {
            // A 302 carrying the genuine bytes must count as a failed download, not as the
            // installer.
            res.status = 302;
            res.body = genuine;
        });
    } else if (serve == QLatin1String("record redirect")) {
        service->setHandler(QLatin1String(recordPath), [genuineRecord](const DevRequest &, DevResponse &res) {
            // The record behind a 302 is treated as missing, so the error is the genuineness one.
            res.status = 302;
            res.body = genuineRecord;
        });
    } else if (serve == QLatin1String("404") || serve == QLatin1String("500")) {
        // The row name doubles as the status code: "404" becomes 404.
        service->setStatus(QStringLiteral("installer"), serve.toInt());
    } else if (serve == QLatin1String("empty")) {
        service->setBody(QStringLiteral("installer"), QStringLiteral("empty"));
    } else if (serve == QLatin1String("too large")) {
        // A size limit one byte below the genuine installer's size.
        dialog->setDownloadLimits(genuine.size() - 1, 30000);
    } else if (serve == QLatin1String("too large, undeclared")) {
        // Sent in chunks without a length; the first chunk is already over
        // the bound, long before the inactivity limit could end it.
        service->setStalledInstaller(true);
        // An 8-byte bound, so the first chunk alone exceeds it.
        dialog->setDownloadLimits(8, 600000);
    } else if (serve == QLatin1String("stalled")) {
        service->setStalledInstaller(true);
        // A short inactivity limit, so a stalled download ends quickly.
        dialog->setDownloadLimits(1024 * 1024, 300);
    } else if (serve == QLatin1String("no folder")) {
        // The temporary folder is a plain file: no folder can be made in it.
        const QString blocked = tempRoot->filePath(QStringLiteral("not-a-folder"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        setTempFolder(QFile::encodeName(QDir::toNativeSeparators(blocked)));
    }

    // Someone else's program prepared where the installer used to land.
    const QString prepared = QDir(workDir->path()).filePath(QStringLiteral("velmora_installer.exe"));
    {
        // A decoy at the old landing place, read back at the end to prove it was neither run nor
        // overwritten.
        QFile file(prepared);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho not the vendor's\n");
    }

    // Created before the click, so it collects every box the download shows.
    ModalBoxCloser boxes;
    QSignalSpy quits(dialog, &NewUpdateDialogWindow::quitAction);
    QTest::mouseClick(child<QPushButton>("pushButtonOk"), Qt::LeftButton);

    if (starts) {
        // A long timeout because the slow installer takes seconds to arrive.
        QTRY_COMPARE_WITH_TIMEOUT(quits.count(), 1, 20000);
        QVERIFY(boxes.boxes().isEmpty());
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().content, DevService::installerBody(serve == QLatin1String("slow")));
        // The record is fetched exactly once per successful start.
        QCOMPARE(service->requests(QLatin1String(recordPath)).size(), 1);
        // The folder stays, for the installer runs from it after the client quits.
        QCOMPARE(downloadFolders().size(), 1);
    } else {
        // A failure shows exactly one box before the dialog returns to the offer.
        QVERIFY(boxes.waitForBoxes(1));
        QCOMPARE(boxes.boxes().first().title, QStringLiteral("Download error"));
        QCOMPARE(boxes.boxes().first().text, reason);
        QCOMPARE(quits.count(), 0);
        QVERIFY(started.isEmpty());
        // Nothing downloaded is left behind.
        QCOMPARE(downloadFolders(), QStringList());
        // Failed: back at the offer, never left on the progress page.
        QVERIFY(dialog->isVisible());
        QTRY_COMPARE(child<QStackedWidget>("stackedWidgetUpdateWindow")->currentIndex(), 0);
        QVERIFY(child<QPushButton>("pushButtonOk")->isVisible());
        QVERIFY(child<QPushButton>("pushButtonCancel")->isVisible());
    }
    // The "no folder" row makes no installer request, because the folder fails before any download
    // begins.
    QCOMPARE(service->requests(QLatin1String(installerPath)).size(), serve == QLatin1String("no folder") ? 0 : 1);
    QFile preparedFile(prepared);
    QVERIFY(preparedFile.open(QIODevice::ReadOnly));
    QCOMPARE(preparedFile.readAll(), QByteArray("#!/bin/sh\necho not the vendor's\n"));
}

// After a failure the offer stands again, and a second try that succeeds
// starts the installer.
void tst_NewUpdateDialogWindow::failureReturnsToTheOffer()
{
    // Every installer request fails with 500 until the status is reset below.
    service->setStatus(QStringLiteral("installer"), 500);
    ModalBoxCloser boxes;
    QSignalSpy quits(dialog, &NewUpdateDialogWindow::quitAction);
    QTest::mouseClick(child<QPushButton>("pushButtonOk"), Qt::LeftButton);
    QVERIFY(boxes.waitForBoxes(1));
    QCOMPARE(boxes.boxes().first().text, QLatin1String(couldNotDownload));
    QTRY_COMPARE(child<QStackedWidget>("stackedWidgetUpdateWindow")->currentIndex(), 0);
    QCOMPARE(child<QLabel>("labelUpdateMessage")->text(),
             QStringLiteral("velmora 2.3.4 is now aviable. Press OK to download it."));

    // After the status is set to 0 the installer is served normally and the retry succeeds.
    service->setStatus(QStringLiteral("installer"), 0);
    QTest::mouseClick(child<QPushButton>("pushButtonOk"), Qt::LeftButton);
    QTRY_COMPARE(quits.count(), 1);
    QCOMPARE(started.size(), 1);
    // Still the single box from the first attempt: the retry showed none.
    QCOMPARE(boxes.boxes().size(), 1);
}

// The client the Linux package installs is updated by the package manager:
// its offer says so, opens the service's web page at most, and downloads
// nothing.
void tst_NewUpdateDialogWindow::packagedClientOnlyPointsToThePackageManager_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("button");
    // Only the https address gets a button; an empty address and a file URL both leave it hidden.
    QTest::newRow("web page") << "https://www2.velmora.test/download" << true;
    QTest::newRow("no web page") << QString() << false;
    QTest::newRow("not a web page") << "file:///etc/passwd" << false;
}

void tst_NewUpdateDialogWindow::packagedClientOnlyPointsToThePackageManager()
{
    QFETCH(QString, address);
    QFETCH(bool, button);

    QList<QUrl> opened;
    // Catches what the button would open, so no browser starts during the test.
    UrlCatcher catcher(&opened);
    dialog->offerThroughPackageManager(address);
    QCOMPARE(child<QStackedWidget>("stackedWidgetUpdateWindow")->currentIndex(), 0);
    QCOMPARE(child<QLabel>("labelUpdateMessage")->text(),
             QStringLiteral("velmora 2.3.4 is available. Update it through your package manager."));
    auto *ok = child<QPushButton>("pushButtonOk");
    QCOMPARE(ok->isVisible(), button);
    if (button) {
        QCOMPARE(ok->text(), QStringLiteral("Open web page"));
        QTest::mouseClick(ok, Qt::LeftButton);
        // The exact address is opened once, and the dialog then hides.
        QCOMPARE(opened, QList<QUrl> {QUrl(address)});
        QVERIFY(!dialog->isVisible());
    } else {
        QTest::mouseClick(child<QPushButton>("pushButtonCancel"), Qt::LeftButton);
        QVERIFY(opened.isEmpty());
    }
    // Gives any stray request time to reach the service before the counts are taken.
    QTest::qWait(200);
    QCOMPARE(service->requests(QLatin1String(installerPath)).size(), 0);
    QCOMPARE(service->requests(QLatin1String(recordPath)).size(), 0);
    QVERIFY(started.isEmpty());
    QCOMPARE(downloadFolders(), QStringList());
}

void tst_NewUpdateDialogWindow::startedInstallerLivesInAPrivateFolder()
{
    ModalBoxCloser boxes;
    QSignalSpy quits(dialog, &NewUpdateDialogWindow::quitAction);
    QTest::mouseClick(child<QPushButton>("pushButtonOk"), Qt::LeftButton);
    QTRY_COMPARE(quits.count(), 1);
    QCOMPARE(started.size(), 1);

    const StartedInstaller &seen = started.first();
    const QFileInfo file(seen.path);
    QVERIFY2(file.isAbsolute(), qPrintable(seen.path));
    QCOMPARE(file.fileName(), QStringLiteral("velmora_installer.exe"));
    // The installer's folder sits directly inside tempRoot, one level below it.
    QCOMPARE(QFileInfo(file.absolutePath()).dir().absolutePath(), QDir(tempRoot->path()).absolutePath());
    QVERIFY(file.absolutePath() != QDir(workDir->path()).absolutePath());
    QVERIFY(!seen.folderIsLink);
#ifndef Q_OS_WIN
    // Windows keeps no POSIX owner or mode bits: there the folder lies in
    // the user's own temporary folder inside the profile.
    QCOMPARE(seen.folderOwner, ::geteuid());
    QCOMPARE(seen.folderMode, mode_t(0700));
    QCOMPARE(seen.fileMode & 077, mode_t(0));
#endif

    // Both downloads carry the service headers.
    const QList<DevRequest> requests
        = service->requests(QLatin1String(installerPath)) + service->requests(QLatin1String(recordPath));
    // One installer request and one record request, nothing more.
    QCOMPARE(requests.size(), 2);
    for (const DevRequest &request : requests) {
        QCOMPARE(request.method, QStringLiteral("GET"));
        QCOMPARE(request.header("Auth-Token"), QByteArray(ServiceRequest::authToken));
        QCOMPARE(request.header("User-Agent"), QByteArray(ServiceRequest::userAgent));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    // A second download gets a folder of its own, never the first one again.
    NewUpdateDialogWindow again;
    again.setVersion(QStringLiteral("2.3.4"));
    again.setDownloadUrl(service->baseUrl() + QLatin1String(installerPath));
    again.show();
    QSignalSpy againQuits(&again, &NewUpdateDialogWindow::quitAction);
    QTest::mouseClick(again.findChild<QPushButton *>(QStringLiteral("pushButtonOk")), Qt::LeftButton);
    QTRY_COMPARE(againQuits.count(), 1);
    QCOMPARE(started.size(), 2);
    QVERIFY(QFileInfo(started.at(1).path).absolutePath() != file.absolutePath());
}

void tst_NewUpdateDialogWindow::verifiedInstallerRunsFromItsFolder()
{
    // The real start this time: the development installer leaves a file
    // beside itself when it runs.
    Platform::setInstallerStarter({});
    ModalBoxCloser boxes;
    QSignalSpy quits(dialog, &NewUpdateDialogWindow::quitAction);
    QTest::mouseClick(child<QPushButton>("pushButtonOk"), Qt::LeftButton);
    QTRY_COMPARE(quits.count(), 1);
    QCOMPARE(downloadFolders().size(), 1);
    // The single download folder, found by its name under tempRoot.
    const QDir folder(tempRoot->filePath(downloadFolders().first()));
    // Retried because the installer runs on its own after the dialog quits.
    QTRY_VERIFY(folder.exists(QStringLiteral("velmora_installer.ran")));
    QVERIFY(!QFile::exists(QDir(workDir->path()).filePath(QStringLiteral("velmora_installer.ran"))));
#ifndef Q_OS_WIN
    // Made runnable for its owner only; Windows starts it as it is.
    QCOMPARE(modeOf(folder.filePath(QStringLiteral("velmora_installer.exe"))), mode_t(0700));
#endif
    // Gone once the installer has ended: Windows keeps the folder a
    // running program works in.
    QTRY_VERIFY(tempRoot->remove());
}

void tst_NewUpdateDialogWindow::cancelDuringDownloadAbortsAndCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "button";
    QTest::newRow("window closed") << "close";
    QTest::newRow("escape key") << "escape";
}

void tst_NewUpdateDialogWindow::cancelDuringDownloadAbortsAndCloses()
{
    QFETCH(QString, how);

    // Slow delivery leaves time to cancel while bytes are still arriving.
    service->setSlowInstaller(true);
    ModalBoxCloser boxes;
    QSignalSpy quits(dialog, &NewUpdateDialogWindow::quitAction);
    QSignalSpy cancels(dialog, &NewUpdateDialogWindow::cancelDownload);
    auto *bar = child<QProgressBar>("progressBarDownload");

    // Run the dialog the way the application does, in its own modal loop;
    // cancel once the first part of the installer has arrived.
    dialog->hide();
    dialog->setModal(true);
    QTimer::singleShot(0, dialog, [&] { QTest::mouseClick(child<QPushButton>("pushButtonOk"), Qt::LeftButton); });
    QTimer poll;
    bool cancelled = false;
    // Checks every 10 ms and cancels once, as soon as the bar shows that the first bytes have
    // arrived.
    connect(&poll, &QTimer::timeout, dialog, [&] {
        if (cancelled || bar->value() <= 0)
            return;
        cancelled = true;
        if (how == QLatin1String("button"))
            QTest::mouseClick(child<QPushButton>("pushButtonCancel"), Qt::LeftButton);
        else if (how == QLatin1String("close"))
            dialog->close();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    poll.start(10);
    // Returns when the dialog closes, whichever of the three ways was used.
    dialog->exec();
    poll.stop();

    QVERIFY(cancelled);
    // A value below the maximum shows the download was stopped before it finished.
    QVERIFY(bar->value() < bar->maximum());
    QVERIFY(!dialog->isVisible());
    // At least one, since more than one of the paths taken may emit the signal.
    QVERIFY(cancels.count() >= 1);
    // Cancelling shows one box titled like a failure; its text is not checked.
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Download error"));
    QCOMPARE(quits.count(), 0);
    QVERIFY(started.isEmpty());
    QCOMPARE(downloadFolders(), QStringList());
}

QTEST_MAIN(tst_NewUpdateDialogWindow)
#include "tst_NewUpdateDialogWindow.moc"
