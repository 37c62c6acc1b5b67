// Every window in a made-up language whose every text is a longer,
// accented copy of its English source: whatever still reads as plain
// English on screen did not go through tr(). Texts from the service
// (server names, the application's title) are the only ones left alone.
#include "TsFile.h"
#include "WindowStates.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTranslator>

namespace {

// These markers frame each pseudo stretch, and isTranslatedOrData pairs a closing marker with the
// nearest opening one before it to find and remove that stretch.
const QString open = QStringLiteral("[!");
const QString close = QStringLiteral("!]");

// "Log out" becomes "[!Ŀöğ öûţ~~!]": accented letters, a third longer, and
// markers; %1, mnemonics, HTML tags and entities stay as they are.
QString pseudo(const QString &source)
{
    // Each character found in plain is replaced by the character at the same index in accented, so
    // both strings must keep the same length and order.
    static const QString plain = QStringLiteral("aceginostuyACEGINOSTUY");
    static const QString accented = QStringLiteral("àçéğîñöšţûýÀÇÉĞÎÑÖŠŢÛÝ");
    QString out;
    // Once inTag or inEntity is set, characters are copied verbatim until '>' or ';' clears it. An
    // entity counts only when '&' is followed by a letter and a ';' comes within seven characters:
    // "&amp;" has its ';' four places on.
    bool inTag = false;
    bool inEntity = false;
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == QLatin1Char('<'))
            inTag = true;
        else if (c == QLatin1Char('&') && i + 1 < source.size() && source.at(i + 1).isLetter()
                 && source.indexOf(QLatin1Char(';'), i) > i && source.indexOf(QLatin1Char(';'), i) - i < 8)
            inEntity = true;
        // A '%' with something after it is copied together with the digits and 'L's that follow,
        // so "%1" and "%L2" still work with arg(). A '%' at the very end falls through and is
        // copied unchanged.
        if (inTag || inEntity || (c == QLatin1Char('%') && i + 1 < source.size())) {
            out.append(c);
            if (c == QLatin1Char('>'))
                inTag = false;
            if (c == QLatin1Char(';'))
                inEntity = false;
            if (c == QLatin1Char('%')) {
                // The marker's digits follow as they are.
                while (i + 1 < source.size() && (source.at(i + 1).isDigit() || source.at(i + 1) == QLatin1Char('L')))
                    out.append(source.at(++i));
            }
            continue;
        }
        // Characters missing from plain, such as 'h', 'L', digits and spaces, pass through
        // unchanged.
        const int k = plain.indexOf(c);
        out.append(k >= 0 ? accented.at(k) : c);
    }
    // Each line gets the markers, so a label shows them on every line.
    QStringList lines = out.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // Empty lines stay empty, so "a\n\nb" gets no bare markers in the middle. The padding is
        // one tilde per three characters, rounded up: a nine-character line gets (9+2)/3 = 3
        // tildes.
        if (!line.isEmpty())
            line = open + line + QString((line.size() + 2) / 3, QLatin1Char('~')) + close;
    }
    return lines.join(QLatin1Char('\n'));
}

// Only text that looks like rich text goes through QTextDocument, so tags and entities disappear
// before the letter check. Plain text is returned as it is, so a literal '<' in it is never
// parsed.
QString plainText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// What the sample windows show from the service or the user.
QStringList serviceData()
{
    // Every string here is cut out of a text before its remaining letters are checked. Anything
    // the windows show that is not listed here and not in pseudo form counts as escaped.
    QStringList data = {QStringLiteral("Velmora VPN"),
                        QStringLiteral("Velmora Networks Ltd."),
                        QStringLiteral("https://www2.velmora.test/"),
                        QStringLiteral("www2.velmora.test"),
                        QStringLiteral("Your subscription has ended."),
                        QStringLiteral("alice@example.test"),
                        QStringLiteral("1.1.0"),
                        QStringLiteral("1.0.0")};
    // Each sample server adds four strings: its name, host, country and ping.
    for (const WindowStates::SampleServer &s : WindowStates::sampleServers())
        data << s.name << s.host << s.country << s.ping;
    // Longest first, so "Frankfurt #1" goes before any shorter name in it.
    std::sort(data.begin(), data.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return data;
}

// True when the text is the pseudo form, or made of service data, numbers
// and punctuation only.
bool isTranslatedOrData(const QString &text)
{
    QString rest = plainText(text);
    // Each pseudo stretch counts as translated.
    // Each pseudo stretch counts as translated, the innermost first (a
    // translated setting inside a translated "%1: on").
    for (int end = rest.indexOf(close); end >= 0; end = rest.indexOf(close)) {
        const int start = rest.lastIndexOf(open, end);
        if (start < 0)
            break;
        rest.remove(start, end + close.size() - start);
    }
    // Service data is removed after the pseudo stretches. Because the list is sorted longest
    // first, a long name is removed whole before a shorter string inside it could split it.
    for (const QString &data : serviceData())
        rest.remove(data);
    // Only letters fail the check: digits, punctuation, tildes and whitespace may remain, which is
    // how "00:01:02" passes.
    for (const QChar c : rest) {
        if (c.isLetter())
            return false;
    }
    return true;
}

// Pairs each text with a description of where it appeared, for the failure report.
struct Seen
{
    QString where;
    QString text;
};

// Blank and whitespace-only texts are never recorded, so empty tooltips neither fail nor count as
// checked.
void see(QList<Seen> &seen, const QString &where, const QString &text)
{
    if (!text.trimmed().isEmpty())
        seen.append({where, text});
}

// Gathers what a user sees or a screen reader announces. The window itself is prepended so that
// its own tooltip and accessible texts are checked too.
QList<Seen> visibleTexts(QWidget *window)
{
    QList<Seen> seen;
    see(seen, QStringLiteral("window title"), window->windowTitle());
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : qAsConst(widgets)) {
        // isVisible is false when the widget or any ancestor is hidden, so pages that are not
        // currently shown are skipped.
        if (!w->isVisible())
            continue;
        // The object name identifies the widget in the report, with the class name used when the
        // widget has no object name.
        const QString name
            = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        see(seen, name + QStringLiteral(" tooltip"), w->toolTip());
        see(seen, name + QStringLiteral(" accessible name"), w->accessibleName());
        see(seen, name + QStringLiteral(" accessible description"), w->accessibleDescription());
        if (auto *label = qobject_cast<QLabel *>(w))
            see(seen, name, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            see(seen, name, button->text());
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            see(seen, name + QStringLiteral(" placeholder"), edit->placeholderText());
        if (auto *group = qobject_cast<QGroupBox *>(w))
            see(seen, name, group->title());
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                see(seen, name + QStringLiteral(" tab"), tabs->tabText(i));
                see(seen, name + QStringLiteral(" tab tooltip"), tabs->tabToolTip(i));
            }
        }
        if (auto *list = qobject_cast<QListWidget *>(w)) {
            for (int i = 0; i < list->count(); ++i) {
                see(seen, name + QStringLiteral(" row"), list->item(i)->text());
                see(seen, name + QStringLiteral(" row accessible"),
                    list->item(i)->data(Qt::AccessibleTextRole).toString());
            }
        }
        if (auto *table = qobject_cast<QTableWidget *>(w)) {
            for (int c = 0; c < table->columnCount(); ++c) {
                if (QTableWidgetItem *header = table->horizontalHeaderItem(c)) {
                    // Header text counts only while the header is shown, but a header tooltip is
                    // checked either way.
                    if (table->horizontalHeader()->isVisible())
                        see(seen, name + QStringLiteral(" header"), header->text());
                    see(seen, name + QStringLiteral(" header tooltip"), header->toolTip());
                }
                for (int r = 0; r < table->rowCount(); ++r) {
                    // Empty cells have no item and are skipped.
                    if (QTableWidgetItem *item = table->item(r, c)) {
                        see(seen, name + QStringLiteral(" cell"), item->text());
                        see(seen, name + QStringLiteral(" cell tooltip"), item->toolTip());
                        see(seen, name + QStringLiteral(" cell accessible"),
                            item->data(Qt::AccessibleTextRole).toString());
                        see(seen, name + QStringLiteral(" cell description"),
                            item->data(Qt::AccessibleDescriptionRole).toString());
                    }
                }
            }
        }
    }
    return seen;
}

} // namespace

// The translator is a member, so it stays installed for every test, and the temporary directory
// holds the generated .ts and .qm files until the object is destroyed.
class tst_PseudoLanguage : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QTranslator translator;

private slots:
    void initTestCase()
    {
        QString error;
        TsFile::File file;
        file.language = QStringLiteral("eo");
        // Every tr() source string in the project is extracted, and each one's translation is set
        // to its pseudo form.
        file.messages = TsFile::extract(QStringLiteral(VELMORA_SOURCE_DIR), QStringLiteral(VELMORA_LUPDATE), &error);
        QVERIFY2(!file.messages.isEmpty(), qPrintable(error));
        for (TsFile::Message &m : file.messages) {
            m.translation = pseudo(m.source);
            m.type.clear();
        }
        const QString ts = dir.filePath(QStringLiteral("pseudo.ts"));
        const QString qm = dir.filePath(QStringLiteral("pseudo.qm"));
        QVERIFY(TsFile::write(ts, file));
        QProcess lrelease;
        lrelease.setProcessChannelMode(QProcess::MergedChannels);
        // lrelease compiles the .ts file into the .qm file. Its output is merged into one channel
        // so that a non-zero exit shows it in the failure message.
        lrelease.start(QStringLiteral(VELMORA_LRELEASE), {QStringLiteral("-silent"), ts, QStringLiteral("-qm"), qm});
        QVERIFY(lrelease.waitForFinished(60000));
        QVERIFY2(lrelease.exitCode() == 0, lrelease.readAll().constData());
        QVERIFY(translator.load(qm));
        // The translator is installed before any window is built, so every later tr() call returns
        // the pseudo text.
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }

    // The check tells the two apart.
    void pseudoFormIsRecognised_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("pseudo") << pseudo(QStringLiteral("Log out")) << true;
        QTest::newRow("pseudo with server")
            << pseudo(QStringLiteral("Connected to %1")).arg(QStringLiteral("Amsterdam")) << true;
        QTest::newRow("two lines") << pseudo(QStringLiteral("Please chose\nserver first")) << true;
        QTest::newRow("rich text") << pseudo(QStringLiteral("<a href=\"x\">Sign up</a>")) << true;
        QTest::newRow("service data") << QStringLiteral("Frankfurt #1\nde1.velmora.test") << true;
        QTest::newRow("numbers") << QStringLiteral("00:01:02") << true;
        QTest::newRow("nested") << pseudo(QStringLiteral("%1: on")).arg(pseudo(QStringLiteral("Run on startup")))
                                << true;
        QTest::newRow("plain English") << QStringLiteral("Log out") << false;
        QTest::newRow("English beside data") << QStringLiteral("Connected to Amsterdam") << false;
    }

    void pseudoFormIsRecognised()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(isTranslatedOrData(text), accepted);
        // Both "%1" and "%2" keep their '%', so a count of two shows that the placeholders survive
        // the conversion.
        QCOMPARE(pseudo(QStringLiteral("%1 %2 is now aviable.")).count(QStringLiteral("%")), 2);
    }

    void noTextEscapes_data()
    {
        QTest::addColumn<QString>("state");
        // One data row per window state, named after that state.
        for (const WindowStates::State &state : WindowStates::all())
            QTest::newRow(qPrintable(state.name)) << state.name;
    }

    void noTextEscapes()
    {
        QFETCH(QString, state);
        const std::unique_ptr<QWidget> window = WindowStates::build(state);
        QVERIFY(window);
        QStringList escaped;
        int checked = 0;
        // Every recorded text of the built window is checked, and each one that fails is listed
        // together with where it appeared.
        for (const Seen &seen : visibleTexts(window.get())) {
            ++checked;
            if (!isTranslatedOrData(seen.text))
                escaped << QStringLiteral("%1: \"%2\"").arg(seen.where, seen.text);
        }
        // Requiring at least one checked text keeps a window that shows nothing from passing
        // without being tested.
        QVERIFY(checked > 0);
        QVERIFY2(escaped.isEmpty(), qPrintable(QStringLiteral("\n  ") + escaped.join(QStringLiteral("\n  "))));
    }
};

// QTEST_MAIN creates a QApplication, which building widgets and installing the translator need.
QTEST_MAIN(tst_PseudoLanguage)
#include "tst_PseudoLanguage.moc"
