/*
 * Counts caret ticks by watching a line edit's non-widget direct children for timer events; the
 * filter never consumes an event.
 */
#include "CaretTicks.h"

#include <QEvent>
#include <QLineEdit>

CaretTicks::CaretTicks(QLineEdit *field)
    : QObject(field)
{
    int watched = 0;
    for (QObject *part : field->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (part != this && !part->isWidgetType()) {
            part->installEventFilter(this);
            ++watched;
        }
    }
    // Aborting when nothing was watched keeps a count of zero from passing silently.
    if (!watched)
        qFatal("CaretTicks: the line edit has no text control to watch");
}

bool CaretTicks::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Timer)
        ++ticks;
    return false;
}
