#pragma once

#include <QObject>

class QLineEdit;

// Counts the ticks of a line edit's caret timer, which lives on the text
// control inside the field. A field whose caret does not blink gets none.
class CaretTicks : public QObject
{
public:
    explicit CaretTicks(QLineEdit *field);
    int count() const { return ticks; }
    void reset() { ticks = 0; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int ticks = 0;
};
