/*
 * Loads the bundled animation once in the constructor and plays it only while the widget is shown:
 * showEvent resumes a paused movie or starts a stopped valid one, and hideEvent pauses a running
 * one, so playback goes on from the frame where it stopped.
 */
#include "ProccessAnimationWidget.h"
#include "ui_ProccessAnimationWidget.h"

#include <QMovie>

ProccessAnimationWidget::ProccessAnimationWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ProccessAnimationWidget)
    , movie(new QMovie(animationPath(), QByteArray()))
{
    ui->setupUi(this);

    if (movie->isValid()) {
        // The frames are scaled to the widget's size at construction; nothing here rescales them
        // when the widget is resized later.
        movie->setScaledSize(size());
        ui->labelAnimation->setMovie(movie);
        // Shows the first frame; showEvent() starts the animation.
        movie->jumpToFrame(0);
    } else {
        ui->labelAnimation->setText(tr("Ivalid gif!"));
    }
}

ProccessAnimationWidget::~ProccessAnimationWidget()
{
    delete movie;
    delete ui;
}

void ProccessAnimationWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (movie->state() == QMovie::Paused)
        movie->setPaused(false);
    else if (movie->isValid())
        movie->start();
}

void ProccessAnimationWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (movie->state() == QMovie::Running)
        movie->setPaused(true);
}

QString ProccessAnimationWidget::animationPath()
{
    return QStringLiteral(":/resources/common/images/Animations/DefaultMacLoadingAnimation.gif");
}
