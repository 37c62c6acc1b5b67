#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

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
// vendor's detached signature served beside it, starts it and emits
// quitAction(). Everything runs on the GUI thread, inside the dialog's modal
// loop.
class NewUpdateDialogWindow : public QDialog
{
    Q_OBJECT

public:
    explicit NewUpdateDialogWindow(QWidget *parent = nullptr);
    ~NewUpdateDialogWindow() override;

    void setVersion(const QString &version);
    void setDownloadUrl(const QString &url);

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
    void requestSignature();
    void processSignatureReply(QNetworkReply *reply);
    void showFailure();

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
    QByteArray signature;
};
