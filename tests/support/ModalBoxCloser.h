#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// Closes modal message boxes (and other modal dialogs) as soon as they show,
// recording what they said, so code that calls exec() can be tested.
class ModalBoxCloser : public QObject
{
    Q_OBJECT

public:
    struct Box
    {
        QString title;
        QString text;
        QStringList buttons; // the texts of its visible buttons
        QString checkBox; // the text of its check box, if it has one
    };

    explicit ModalBoxCloser(QObject *parent = nullptr);

    // Seen and closed boxes, oldest first.
    QList<Box> boxes() const { return seen; }
    void clear() { seen.clear(); }

    // From now on, boxes that have a button with this text are closed with
    // it (its check box ticked first when tick is true) instead of accepted.
    void answerWith(const QString &buttonText, bool tick = false)
    {
        answer = buttonText;
        tickCheckBox = tick;
    }

    // Waits until at least count boxes were closed; false on time-out.
    bool waitForBoxes(int count, int timeoutMs = 10000);

private:
    void closeActiveModal();

    QTimer timer;
    QList<Box> seen;
    QString answer;
    bool tickCheckBox = false;
};
