#include "NewUpdateDialogWindow.h"
#include "BuildConfig.h"
#include "Platform.h"
#include "ServiceRequest.h"
#include "UpdateCheck.h"
#include "WebAddress.h"
#include "ui_NewUpdateDialogWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcUpdateWindow, "velmora.ui")

namespace {

const char productName[] = "velmora";

// The client's installers are tens of megabytes; a body far beyond that is
// no installer of ours and would only fill the disk.
const qint64 defaultMaxInstallerBytes = 256LL * 1024 * 1024;

// A transfer that delivers nothing for this long has stalled. A slow line
// that keeps delivering is never cut off, however long it takes.
const int defaultInactivityMs = 30000;

// A record is a few lines; a larger answer is not one.
const qint64 maxRecordBytes = 16 * 1024;

const char *verdictName(UpdateCheck::InstallerVerdict verdict)
{
    switch (verdict) {
    case UpdateCheck::InstallerVerdict::Genuine:
        return "genuine";
    case UpdateCheck::InstallerVerdict::NotSigned:
        return "record missing, malformed or not signed by the vendor";
    case UpdateCheck::InstallerVerdict::OtherProduct:
        return "record of another product";
    case UpdateCheck::InstallerVerdict::OtherPlatform:
        return "record of another platform";
    case UpdateCheck::InstallerVerdict::OtherVersion:
        return "record of another version than the one offered";
    case UpdateCheck::InstallerVerdict::NotNewer:
        return "version not newer than the running client";
    case UpdateCheck::InstallerVerdict::OtherSize:
        return "size differs from the record";
    case UpdateCheck::InstallerVerdict::OtherHash:
        return "SHA-256 differs from the record";
    }
    return "unknown";
}

int httpStatus(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool succeeded(QNetworkReply *reply)
{
    return reply->error() == QNetworkReply::NoError && httpStatus(reply) == 200;
}

} // namespace

NewUpdateDialogWindow::NewUpdateDialogWindow(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NewUpdateDialogWindow)
    , accessManager(new QNetworkAccessManager)
    , maxInstallerBytes(defaultMaxInstallerBytes)
    , inactivityTimer(new QTimer(this))
{
    ui->setupUi(this);
    inactivityTimer->setSingleShot(true);
    inactivityTimer->setInterval(defaultInactivityMs);
    connect(inactivityTimer, &QTimer::timeout, this, [this] {
        if (activeReply)
            refuse(activeReply);
    });
}

NewUpdateDialogWindow::~NewUpdateDialogWindow()
{
    delete accessManager;
    discardInstaller();
    delete ui;
}

void NewUpdateDialogWindow::setVersion(const QString &version)
{
    offeredVersion = version;
    throughPackageManager = false;
    webAddress.clear();
    ui->pushButtonOk->setText(tr("OK"));
    const QString product = QLatin1String(productName);
    ui->stackedWidgetUpdateWindow->setCurrentIndex(0);
    setWindowTitle(tr("Version %1 aviable!").arg(version));
    ui->labelUpdateMessage->setText(tr("%1 %2 is now aviable. Press OK to download it.").arg(product, version));
    ui->labelDownloadingMessage->setText(tr("Downloading %1 %2 installer...").arg(product, version));
}

void NewUpdateDialogWindow::setDownloadUrl(const QString &url)
{
    downloadUrl = url;
}

void NewUpdateDialogWindow::offerThroughPackageManager(const QString &address)
{
    throughPackageManager = true;
    webAddress = isWebAddress(QUrl(address, QUrl::StrictMode)) ? address : QString();
    ui->stackedWidgetUpdateWindow->setCurrentIndex(0);
    ui->labelUpdateMessage->setText(tr("%1 %2 is available. Update it through your package manager.")
                                        .arg(QLatin1String(productName), offeredVersion));
    ui->pushButtonOk->setText(tr("Open web page"));
    ui->pushButtonOk->setVisible(!webAddress.isEmpty());
}

void NewUpdateDialogWindow::setRunningVersion(const QString &version)
{
    runningVersion = version;
}

void NewUpdateDialogWindow::setDownloadLimits(qint64 maxBytes, int inactivityMs)
{
    maxInstallerBytes = maxBytes;
    inactivityTimer->setInterval(inactivityMs);
}

void NewUpdateDialogWindow::on_pushButtonOk_clicked()
{
    if (throughPackageManager) {
        // This client is never replaced by a downloaded installer.
        openWebAddress(webAddress);
        close();
        return;
    }
    ui->pushButtonOk->hide();
    ui->stackedWidgetUpdateWindow->setCurrentIndex(1);
    ui->progressBarDownload->setRange(0, 100);
    ui->progressBarDownload->setValue(0);
    tooLarge = false;

    if (!prepareInstallerFile()) {
        discardInstaller();
        showFailure(tr("The installer could not be downloaded."));
        return;
    }

    QNetworkReply *reply = startRequest(QUrl(downloadUrl, QUrl::TolerantMode));
    connect(reply, &QNetworkReply::downloadProgress, this, &NewUpdateDialogWindow::downloadProgress);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receiveInstallerData(reply); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // A declared size over the bound fails at once; the count of what
        // really arrives is checked as it comes in.
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxInstallerBytes) {
            tooLarge = true;
            refuse(reply);
        }
    });
    // The connection dies with the reply; processReply also drops it once finished.
    connect(this, &NewUpdateDialogWindow::cancelDownload, reply, &QNetworkReply::abort);
    connect(
        reply, &QNetworkReply::finished, this, [this, reply] { processReply(reply); }, Qt::DirectConnection);
}

void NewUpdateDialogWindow::downloadProgress(qlonglong ist, qlonglong max)
{
    ui->progressBarDownload->setRange(0, static_cast<int>(max));
    ui->progressBarDownload->setValue(static_cast<int>(ist));
}

// A new folder with a fresh name that only this user can enter (created
// exclusively, owner-only), and in it a file that did not exist before, so
// nobody else can prepare or swap what is started.
bool NewUpdateDialogWindow::prepareInstallerFile()
{
    discardInstaller();
    received = 0;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    installerDir = new QTemporaryDir(QDir(base).filePath(QStringLiteral("%1-update-XXXXXX").arg(productName)));
    if (!installerDir->isValid())
        return false;
    installerFile = new QFile(installerDir->filePath(QStringLiteral("%1_installer.exe").arg(productName)));
    if (!installerFile->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    return installerFile->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void NewUpdateDialogWindow::discardInstaller()
{
    delete installerFile;
    installerFile = nullptr;
    // Removes the folder with whatever it holds.
    delete installerDir;
    installerDir = nullptr;
}

QNetworkReply *NewUpdateDialogWindow::startRequest(const QUrl &url)
{
    QNetworkRequest request = ServiceRequest::make(url);
    // A redirect is an answer like any other that is not 200: refused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = accessManager->get(request);
    refused = false;
    activeReply = reply;
    inactivityTimer->start();
    auto restart = [this] { inactivityTimer->start(); };
    connect(reply, &QNetworkReply::metaDataChanged, inactivityTimer, restart);
    connect(reply, &QNetworkReply::readyRead, inactivityTimer, restart);
    connect(reply, &QNetworkReply::downloadProgress, inactivityTimer, restart);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (httpStatus(reply) != 200)
            refuse(reply);
    });
    return reply;
}

// The reply fails whatever else it delivers. The abort is queued so that it
// never runs inside the reply's own signal.
void NewUpdateDialogWindow::refuse(QNetworkReply *reply)
{
    refused = true;
    QMetaObject::invokeMethod(
        reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
}

void NewUpdateDialogWindow::receiveInstallerData(QNetworkReply *reply)
{
    if (refused || !installerFile || httpStatus(reply) != 200) {
        reply->readAll();
        if (!refused)
            refuse(reply);
        return;
    }
    const QByteArray chunk = reply->readAll();
    received += chunk.size();
    if (received > maxInstallerBytes)
        tooLarge = true;
    if (tooLarge || installerFile->write(chunk) != chunk.size())
        refuse(reply);
}

void NewUpdateDialogWindow::processReply(QNetworkReply *reply)
{
    disconnect(this, &NewUpdateDialogWindow::cancelDownload, reply, &QNetworkReply::abort);
    reply->deleteLater();
    inactivityTimer->stop();
    activeReply = nullptr;

    if (!refused && succeeded(reply))
        receiveInstallerData(reply);
    const bool complete = !refused && succeeded(reply) && installerFile && received > 0 && installerFile->flush();
    if (installerFile)
        installerFile->close();
    if (!complete) {
        discardInstaller();
        qCWarning(lcUpdateWindow) << "Installer download failed:" << (tooLarge ? "too large" : "not received");
        showFailure(tooLarge ? tr("The installer is larger than allowed and was not downloaded.")
                             : tr("The installer could not be downloaded."));
        return;
    }
    requestRecord();
}

void NewUpdateDialogWindow::requestRecord()
{
    record.clear();
    QNetworkReply *reply = startRequest(QUrl(downloadUrl + QLatin1String(".record"), QUrl::TolerantMode));
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        record += reply->readAll();
        if (record.size() > maxRecordBytes)
            refuse(reply);
    });
    connect(this, &NewUpdateDialogWindow::cancelDownload, reply, &QNetworkReply::abort);
    connect(
        reply, &QNetworkReply::finished, this, [this, reply] { processRecordReply(reply); }, Qt::DirectConnection);
}

void NewUpdateDialogWindow::processRecordReply(QNetworkReply *reply)
{
    disconnect(this, &NewUpdateDialogWindow::cancelDownload, reply, &QNetworkReply::abort);
    reply->deleteLater();
    inactivityTimer->stop();
    activeReply = nullptr;

    const bool answered = !refused && succeeded(reply);
    if (answered)
        record += reply->readAll();
    else
        record.clear();
    if (!answered && reply->error() == QNetworkReply::OperationCanceledError && !refused) {
        discardInstaller();
        showFailure(tr("The installer could not be downloaded."));
        return;
    }
    // Nothing is started unless the vendor signed a record of exactly this
    // file, for this product and platform, of the version offered.
    const QString path = installerFile ? installerFile->fileName() : QString();
    UpdateCheck::Expectation expected;
    expected.product = QLatin1String(productName);
    expected.platform = QLatin1String(UpdateCheck::ownPlatform);
    expected.announcedVersion = offeredVersion;
    expected.runningVersion = runningVersion;
    const UpdateCheck::InstallerVerdict verdict = path.isEmpty()
        ? UpdateCheck::InstallerVerdict::NotSigned
        : UpdateCheck::checkInstallerFile(record, BuildConfig::installerPublicKey(), expected, path);
    if (verdict != UpdateCheck::InstallerVerdict::Genuine) {
        qCWarning(lcUpdateWindow) << "Installer refused and deleted:" << verdictName(verdict);
        discardInstaller();
        showFailure(tr("The downloaded installer is not genuine and was deleted."));
        return;
    }

    // The folder must outlive the client: the installer runs from it.
    installerDir->setAutoRemove(false);
    if (!Platform::startInstaller(QFileInfo(path).absoluteFilePath())) {
        installerDir->setAutoRemove(true);
        discardInstaller();
        showFailure(tr("The installer could not be started."));
        return;
    }
    delete installerFile;
    installerFile = nullptr;
    delete installerDir;
    installerDir = nullptr;
    emit quitAction();
}

// Says why in one line, then goes back to the offer, so the dialog never
// stays on a finished progress bar.
void NewUpdateDialogWindow::showFailure(const QString &reason)
{
    QMessageBox failure(QMessageBox::NoIcon, tr("Download error"), reason, QMessageBox::Ok, this);
    failure.exec();
    ui->stackedWidgetUpdateWindow->setCurrentIndex(0);
    ui->progressBarDownload->setRange(0, 100);
    ui->progressBarDownload->setValue(0);
    ui->pushButtonOk->show();
}

void NewUpdateDialogWindow::on_pushButtonCancel_clicked()
{
    emit cancelDownload();
    close();
}

void NewUpdateDialogWindow::reject()
{
    emit cancelDownload();
    QDialog::reject();
}

void NewUpdateDialogWindow::closeEvent(QCloseEvent *event)
{
    emit cancelDownload();
    event->accept();
}
