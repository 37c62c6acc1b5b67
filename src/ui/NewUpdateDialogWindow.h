#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include "UpdateCheck.h"

class QCloseEvent;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryDir;
class QTimer;
class QUrl;

namespace Ui {
class NewUpdateDialogWindow;
}

// Offers a newer client version and, when the user agrees, downloads its
// installer into a fresh folder only this user can enter, checks the
// vendor's signed record served beside it (UpdateCheck), starts it and
// emits quitAction(). A failure says why and returns to the offer. A client
// updated by the package manager only points there. Everything runs on the
// GUI thread, inside the dialog's modal loop.
class NewUpdateDialogWindow : public QDialog
{
    Q_OBJECT

public:
    explicit NewUpdateDialogWindow(QWidget *parent = nullptr);
    ~NewUpdateDialogWindow() override;

    void setVersion(const QString &version);
    void setDownloadUrl(const QString &url);

    // After setVersion(): the offer only says to update through the package
    // manager, with a button to the service's web page when address is one.
    // Nothing is downloaded.
    void offerThroughPackageManager(const QString &address);

    // The version the offered one must be newer than (this client's own
    // unless a test says otherwise).
    void setRunningVersion(const QString &version);

    // The largest installer accepted and how long a download may deliver
    // nothing before it counts as failed. The defaults suit real installers.
    void setDownloadLimits(qint64 maxInstallerBytes, int inactivityMs);

signals:
    void quitAction();
    void cancelDownload();

public slots:
    void on_pushButtonCancel_clicked();
    void on_pushButtonOk_clicked();
    void processReply(QNetworkReply *reply);
    void downloadProgress(qlonglong ist, qlonglong max);

    // Escape cancels like the Cancel button, so no download runs on unseen.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool prepareInstallerFile();
    void discardInstaller();
    QNetworkReply *startRequest(const QUrl &url);
    void refuse(QNetworkReply *reply);
    void receiveInstallerData(QNetworkReply *reply);
    void requestRecord();
    void processRecordReply(QNetworkReply *reply);
    void showFailure(const QString &reason);

    Ui::NewUpdateDialogWindow *ui;
    QNetworkAccessManager *accessManager;
    QString downloadUrl;

    qint64 maxInstallerBytes;
    QTimer *inactivityTimer;
    QPointer<QNetworkReply> activeReply;
    // Set when the running reply must fail whatever it still delivers.
    bool refused = false;
    QTemporaryDir *installerDir = nullptr;
    QFile *installerFile = nullptr;
    qint64 received = 0;
    QByteArray record;
    QString offeredVersion;
    QString runningVersion = QLatin1String(UpdateCheck::clientVersion);
    bool throughPackageManager = false;
    QString webAddress;
    // Set when the download was refused for its size.
    bool tooLarge = false;
};
