#include "UnseenCaret.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QWidget>

void stopUnseenCaret(QWidget *window)
{
    QWidget *field = window->focusWidget();
    // A field with the real focus loses it as its window goes.
    if (!field || field->hasFocus())
        return;
    // The reason a switch of windows gives: the field keeps its selection.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(field, &out);
}
