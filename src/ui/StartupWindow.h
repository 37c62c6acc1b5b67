#pragma once

#include <QDialog>

namespace Ui {
class StartupWindow;
}

// The frameless splash shown while the startup request is outstanding:
// a line of text above the busy animation. Closing it only hides it and
// emits quitAction(); the controller decides what follows.
class StartupWindow : public QDialog
{
    Q_OBJECT

public:
    explicit StartupWindow(QWidget *parent = nullptr);
    ~StartupWindow() override;

signals:
    void quitAction(bool _needExit);

public slots:
    // Escape closes the window like its close button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::StartupWindow *ui;
};
