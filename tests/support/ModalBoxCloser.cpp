/*
 * A 20 ms timer polls for the application's active modal widget; when it is a message box, its
 * title, text, visible button texts and check box text are recorded, and it is closed with the
 * configured answer button or by accepting it.
 */
#include "ModalBoxCloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

ModalBoxCloser::ModalBoxCloser(QObject *parent)
    : QObject(parent)
{
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, &ModalBoxCloser::closeActiveModal);
    timer.start();
}

bool ModalBoxCloser::waitForBoxes(int count, int timeoutMs)
{
    // Counts every box recorded since the last clear(), not only those seen after this call.
    return QTest::qWaitFor([&] { return seen.size() >= count; }, timeoutMs);
}

void ModalBoxCloser::closeActiveModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        Box record {box->windowTitle(), box->text(), {}, {}};
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            if (!button->isVisible())
                continue;
            record.buttons.append(button->text());
            // An empty answer never matches, so the box falls back to accept().
            if (!answer.isEmpty() && button->text() == answer)
                chosen = button;
        }
        if (box->checkBox()) {
            record.checkBox = box->checkBox()->text();
            // The check box is ticked only when the answer button was found, so accepted boxes
            // keep it as it was.
            if (chosen && tickCheckBox)
                box->checkBox()->setChecked(true);
        }
        seen.append(record);
        if (chosen)
            chosen->click();
        else
            box->accept();
        return;
    }
    // Only message boxes are closed; other modal dialogs belong to the test.
}
