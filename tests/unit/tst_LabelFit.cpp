// At twice the scale every one-line label still shows its whole text, in
// English and in every shipped language.
#include "Translations.h"
#include "WindowStates.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QtMath>

namespace {

// Counts as one line only if it does not wrap, is not empty, has no line feed and, when it may be
// markup, no <br tag. Wrapped labels get the height check instead, and the rest are skipped.
bool isOneLine(const QLabel *label)
{
    if (label->wordWrap() || label->text().isEmpty())
        return false;
    if (label->text().contains(QLatin1Char('\n')))
        return false;
    return !(Qt::mightBeRichText(label->text()) && label->text().contains(QLatin1String("<br")));
}

// Markup is laid out in a QTextDocument with the label's font and no margin, since plain font
// metrics would also measure the tags. The ideal width is rounded up, so 80.3 pixels needs 81.
int neededWidth(const QLabel *label)
{
    if (label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        return qCeil(document.idealWidth());
    }
    return label->fontMetrics().horizontalAdvance(label->text());
}

// Follows QLabel's rule for a negative indent: half the advance of an x when the label has a
// frame, zero otherwise. The margin is taken off both sides.
int availableWidth(const QLabel *label)
{
    int indent = label->indent();
    if (indent < 0)
        indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    return label->contentsRect().width() - 2 * label->margin() - indent;
}

// "name: needs N, has M" for every shown one-line label that is too narrow.
QStringList cutLabels(QWidget *window)
{
    QStringList cut;
    // findChildren searches the whole tree, so labels inside nested frames and layouts are checked
    // too. Hidden labels take no room and are skipped.
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        // A wrapped text needs the height of all its lines.
        if (label->wordWrap() && !label->text().isEmpty()) {
            const int neededHeight = label->heightForWidth(label->width());
            if (neededHeight > label->height())
                cut << QStringLiteral("%1 \"%2\": needs %3 high, has %4")
                           .arg(label->objectName(), label->text())
                           .arg(neededHeight)
                           .arg(label->height());
            continue;
        }
        if (!isOneLine(label))
            continue;
        const int needed = neededWidth(label);
        const int has = availableWidth(label);
        if (needed > has)
            cut << QStringLiteral("%1 \"%2\": needs %3, has %4")
                       .arg(label->objectName(), label->text())
                       .arg(needed)
                       .arg(has);
    }
    // A check box's text beside its box.
    for (QCheckBox *box : window->findChildren<QCheckBox *>()) {
        // sizeHint covers the box, the spacing and the text, so a box narrower than its hint has
        // cut its text.
        if (box->isVisible() && !box->text().isEmpty() && box->sizeHint().width() > box->width())
            cut << QStringLiteral("%1 \"%2\": needs %3, has %4")
                       .arg(box->objectName(), box->text())
                       .arg(box->sizeHint().width())
                       .arg(box->width());
    }
    return cut;
}

} // namespace

class tst_LabelFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Run with QT_SCALE_FACTOR=2 (set by the test registration).
        QWidget probe;
        probe.show();
        // A shown widget's ratio proves the scale took effect, so no row can pass at 1x by
        // accident.
        QCOMPARE(probe.devicePixelRatioF(), 2.0);
    }

    // Each row may install a translation; removing it after every row keeps the next row from
    // inheriting that language.
    void cleanup() { Translations::uninstall(); }

    void oneLineLabelsFit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("state");
        // English is the untranslated source and is added first. Requiring three or more languages
        // makes an empty translation list fail instead of passing quietly.
        const QStringList languages = QStringList {QStringLiteral("en")} + Translations::languages();
        QVERIFY(languages.size() >= 3);
        for (const QString &language : languages) {
            for (const WindowStates::State &state : WindowStates::all())
                QTest::newRow(qPrintable(language + QLatin1Char(':') + state.name)) << language << state.name;
        }
    }

    void oneLineLabelsFit()
    {
        QFETCH(QString, language);
        QFETCH(QString, state);
        // install returns the language it loaded, so a missing translation fails here instead of
        // silently testing English.
        if (language != QLatin1String("en"))
            QCOMPARE(Translations::install(QLocale(language)), language);
        // Built after the translation is installed, so its texts are in that language.
        const std::unique_ptr<QWidget> window = WindowStates::build(state);
        QVERIFY(window);
        const QStringList cut = cutLabels(window.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("; "))));
    }

    // The check sees a label that is too narrow for its text.
    void narrowLabelIsFound()
    {
        QWidget window;
        auto *label = new QLabel(QStringLiteral("A text much wider than forty pixels"), &window);
        label->setObjectName(QStringLiteral("narrow"));
        label->setFixedWidth(40);
        window.show();
        QCOMPARE(cutLabels(&window).size(), 1);
        // The text's own advance plus 4 pixels is enough room, so the check raises no false alarm
        // for a label that fits.
        label->setFixedWidth(label->fontMetrics().horizontalAdvance(label->text()) + 4);
        QVERIFY(cutLabels(&window).isEmpty());
    }
};

QTEST_MAIN(tst_LabelFit)
#include "tst_LabelFit.moc"
