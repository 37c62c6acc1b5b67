#include "FocusRing.h"

#include <QApplication>
#include <QFrame>
#include <QTimer>

namespace {

const int ringMargin = 3;

// The focus widget's rectangle in window coordinates with room for the ring,
// kept inside the window so no side of the ring is ever cut off.
QRect ringGeometry(QWidget *window, QWidget *focused)
{
    const QRect inWindow(focused->mapTo(window, QPoint(0, 0)), focused->size());
    return inWindow.adjusted(-ringMargin, -ringMargin, ringMargin, ringMargin) & window->rect();
}

// The ring is for someone using the keyboard, as Windows shows its focus
// cues: a key press turns it on, a mouse click turns it off again.
class KeyboardUse : public QObject
{
public:
    explicit KeyboardUse(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }

    bool active = false;
    std::function<void()> changed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool key = event->type() == QEvent::KeyPress;
        const bool click = event->type() == QEvent::MouseButtonPress;
        if (((key && !active) || (click && active)) && changed) {
            active = key;
            // After the event has done its work, so the focus has moved.
            QTimer::singleShot(0, this, changed);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void followFocusWithRing(QWidget *window)
{
    // A child of the window itself, so no small parent clips it.
    auto *ring = new QFrame(window);
    ring->setObjectName(QStringLiteral("focusRing"));
    ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    ring->setFocusPolicy(Qt::NoFocus);
    // Its own style sheet wins over the forms' colours: a blue that shows on
    // the white pages and on the dark menu alike.
    ring->setStyleSheet(
        QStringLiteral("#focusRing { border: 2px solid #3fa9f5; border-radius: 3px; background: transparent; }"));
    ring->hide();

    // Layouts move widgets without telling anyone (a resized window, another
    // page); while the ring shows, a light check keeps it on its widget.
    auto *follow = new QTimer(ring);
    follow->setInterval(150);
    auto *keyboard = new KeyboardUse(ring);
    auto place = [window, ring, follow, keyboard] {
        QWidget *focused = QApplication::focusWidget();
        if (!keyboard->active || !focused || focused->window() != window || !focused->isVisible()
            || !window->isVisible()) {
            ring->hide();
            follow->stop();
            return;
        }
        const QRect geometry = ringGeometry(window, focused);
        if (ring->geometry() != geometry)
            ring->setGeometry(geometry);
        ring->raise();
        ring->show();
        if (!follow->isActive())
            follow->start();
    };
    keyboard->changed = place;
    QObject::connect(qApp, &QApplication::focusChanged, ring, place);
    QObject::connect(follow, &QTimer::timeout, ring, place);
}
