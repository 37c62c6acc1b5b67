#pragma once

class QWidget;

// A dialog shown while another program keeps the keyboard (a window manager
// preventing focus stealing, a start with the session, a desktop without a
// window manager) tells its focus field that it has the focus although the
// window never becomes active. That field then blinks its caret on a timer
// for as long as the window exists, seen or not, because the window never
// loses a focus it never had. A window calls this as it is hidden, so the
// caret stops with it; shown again, the dialog starts it again.
void stopUnseenCaret(QWidget *window);
