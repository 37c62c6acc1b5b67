#pragma once

#include <QWidget>

class QMovie;

namespace Ui {
class ProccessAnimationWidget;
}

// Plays the loading animation while the widget is in view. Forms use it as a
// promoted widget and only show or hide its page.
class ProccessAnimationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ProccessAnimationWidget(QWidget *parent = nullptr);
    ~ProccessAnimationWidget() override;

    // The resource the constructor loads.
    static QString animationPath();

protected:
    // Out of sight the animation pauses, so hidden pages and windows cost no
    // timer ticks; it goes on where it stopped when shown again.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Ui::ProccessAnimationWidget *ui;
    QMovie *movie;
};
