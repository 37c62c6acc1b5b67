#include "NewUpdateDialogWindow.h"
#include "BuildConfig.h"
#include "InstallerSignature.h"
#include "Platform.h"
#include "ServiceRequest.h"
#include "ui_NewUpdateDialogWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

const char productName[] = "velmora";

// The client's installers are tens of megabytes; a body far beyond that is
// no installer of ours and would only fill the disk.
const qint64 defaultMaxInstallerBytes = 256LL * 1024 * 1024;

// A transfer that delivers nothing for this long has stalled. A slow line
// that keeps delivering is never cut off, however long it takes.
const int defaultInactivityMs = 30000;

// A signature is 64 bytes; a larger answer is not one.
const qint64 maxSignatureBytes = 1024;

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

void NewUpdateDialogWindow::setDownloadLimits(qint64 maxBytes, int inactivityMs)
{
    maxInstallerBytes = maxBytes;
    inactivityTimer->setInterval(inactivityMs);
}

void NewUpdateDialogWindow::on_pushButtonOk_clicked()
{
    ui->pushButtonOk->hide();
    ui->stackedWidgetUpdateWindow->setCurrentIndex(1);

    if (!prepareInstallerFile()) {
        discardInstaller();
        showFailure();
        return;
    }

    QNetworkReply *reply = startRequest(QUrl(downloadUrl, QUrl::TolerantMode));
    connect(reply, &QNetworkReply::downloadProgress, this, &NewUpdateDialogWindow::downloadProgress);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receiveInstallerData(reply); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // A declared size over the bound fails at once; the count of what
        // really arrives is checked as it comes in.
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxInstallerBytes)
            refuse(reply);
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
    if (received > maxInstallerBytes || installerFile->write(chunk) != chunk.size())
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
        showFailure();
        return;
    }
    requestSignature();
}

void NewUpdateDialogWindow::requestSignature()
{
    signature.clear();
    QNetworkReply *reply = startRequest(QUrl(downloadUrl + QLatin1String(".sig"), QUrl::TolerantMode));
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        signature += reply->readAll();
        if (signature.size() > maxSignatureBytes)
            refuse(reply);
    });
    connect(this, &NewUpdateDialogWindow::cancelDownload, reply, &QNetworkReply::abort);
    connect(
        reply, &QNetworkReply::finished, this, [this, reply] { processSignatureReply(reply); }, Qt::DirectConnection);
}

void NewUpdateDialogWindow::processSignatureReply(QNetworkReply *reply)
{
    disconnect(this, &NewUpdateDialogWindow::cancelDownload, reply, &QNetworkReply::abort);
    reply->deleteLater();
    inactivityTimer->stop();
    activeReply = nullptr;

    const bool answered = !refused && succeeded(reply);
    if (answered)
        signature += reply->readAll();
    // Nothing is started unless the vendor's key signed exactly this file.
    const QString path = installerFile ? installerFile->fileName() : QString();
    if (!answered || path.isEmpty()
        || !InstallerSignature::verifyFile(path, signature, BuildConfig::installerPublicKey())) {
        discardInstaller();
        showFailure();
        return;
    }

    // The folder must outlive the client: the installer runs from it.
    installerDir->setAutoRemove(false);
    if (!Platform::startInstaller(QFileInfo(path).absoluteFilePath())) {
        installerDir->setAutoRemove(true);
        discardInstaller();
        showFailure();
        return;
    }
    delete installerFile;
    installerFile = nullptr;
    delete installerDir;
    installerDir = nullptr;
    emit quitAction();
}

void NewUpdateDialogWindow::showFailure()
{
    QMessageBox failure(QMessageBox::NoIcon, tr("Download error"), tr("Download unsuccessful"), QMessageBox::Ok);
    failure.exec();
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
