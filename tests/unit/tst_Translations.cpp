// The shipped languages against the sources: every text the client shows
// has a finished translation in each, and the built-in files load.
#include "Translations.h"
#include "TsFile.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Shares one list of extracted source texts across its test functions: initTestCase fills
// `sources` once and everyTextIsTranslated compares every language file against it. The _data
// functions build one row per shipped .ts file, named by its file name. cleanup runs after each
// test function, so no installed language carries over into the next.
class tst_Translations : public QObject
{
    Q_OBJECT

    QVector<TsFile::Message> sources;

    // Returns full paths of the language files in the source tree's translations folder matching
    // the glob, sorted by name so row order is stable. Directories are skipped, and a folder
    // without matches gives an empty list.
    static QStringList tsFiles()
    {
        const QDir dir(QStringLiteral(VELMORA_SOURCE_DIR "/translations"));
        QStringList paths;
        for (const QString &name : dir.entryList({QStringLiteral("velmora_*.ts")}, QDir::Files, QDir::Name))
            paths << dir.filePath(name);
        return paths;
    }

private slots:
    // Runs the lupdate tool set at build time over the whole source tree once. An empty result
    // fails the whole case and shows the text TsFile::extract left in error.
    void initTestCase()
    {
        QString error;
        sources = TsFile::extract(QStringLiteral(VELMORA_SOURCE_DIR), QStringLiteral(VELMORA_LUPDATE), &error);
        QVERIFY2(!sources.isEmpty(), qPrintable(error));
    }

    // Removes whatever Translations::install put in, so the next test starts from untranslated
    // texts.
    void cleanup() { Translations::uninstall(); }

    void everyTextIsTranslated_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList paths = tsFiles();
        // Requiring at least two files means a glob matching nothing, or a lost language, fails
        // here instead of passing with zero rows.
        QVERIFY(paths.size() >= 2);
        for (const QString &path : paths)
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }

    // Run scripts/update-translations.sh after changing texts; what it
    // leaves unfinished or vanished is listed here by name.
    void everyTextIsTranslated()
    {
        QFETCH(QString, path);
        TsFile::File file;
        QString error;
        QVERIFY2(TsFile::read(path, &file, &error), qPrintable(error));
        // TsFile::problems gives one line per fault. Joining them with an indented line break puts
        // every fault of the file into the single failure message.
        const QStringList problems = TsFile::problems(file, sources);
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("\n  ") + problems.join(QStringLiteral("\n  "))));
    }

    // The check itself sees each kind of fault.
    void faultsAreNamed_data()
    {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unfinished") << "Verbinden mit %1"
                                    << "unfinished"
                                    << "unfinished: Ctx \"Connect to %1\"";
        QTest::newRow("vanished") << "Verbinden mit %1"
                                  << "vanished"
                                  << "vanished: Ctx \"Connect to %1\"";
        QTest::newRow("empty") << ""
                               << ""
                               << "empty: Ctx \"Connect to %1\"";
        QTest::newRow("marker lost") << "Verbinden"
                                     << ""
                                     << "markers differ: Ctx \"Connect to %1\" -> \"Verbinden\"";
        QTest::newRow("line break added") << "Verbinden\nmit %1"
                                          << ""
                                          << "line breaks differ: Ctx \"Connect to %1\" -> \"Verbinden\nmit %1\"";
    }

    void faultsAreNamed()
    {
        QFETCH(QString, translation);
        QFETCH(QString, type);
        QFETCH(QString, expected);
        // The source message has no translation and no type. The translated copy below differs
        // from it only in those two fields, so each row's fault is the only difference.
        TsFile::Message source {QStringLiteral("Ctx"), QStringLiteral("Connect to %1"), {}, {}, {}, false, {}};
        TsFile::Message translated = source;
        translated.translation = translation;
        translated.type = type;
        TsFile::File file {QStringLiteral("de"), {translated}};
        // Each fault is named as kind, context and quoted source. Marker and line-break faults
        // also add the translation after an arrow. The "empty" row has no type, so an empty
        // translation is a fault even when it is not marked unfinished.
        QCOMPARE(TsFile::problems(file, {source}), QStringList {expected});

        // A finished translation that keeps %1 and adds no line break must give no problem at all,
        // which shows the rows above failed only for their own fault.
        translated.translation = QStringLiteral("Verbinden mit %1");
        translated.type.clear();
        file.messages = {translated};
        QVERIFY(TsFile::problems(file, {source}).isEmpty());
        // A text the sources no longer have, and one they have but the file lacks.
        QCOMPARE(TsFile::problems(file, {}).size(), 1);
        // An empty File, with no language and no messages, checked against one source gives
        // exactly one "missing" line.
        QCOMPARE(TsFile::problems(TsFile::File {}, {source}),
                 QStringList {QStringLiteral("missing: Ctx \"Connect to %1\"")});
    }

    void shippedLanguagesLoad_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString &path : tsFiles())
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }

    // The built-in .qm of each .ts file is chosen by its locale and gives
    // the file's own words; Qt's standard buttons follow.
    void shippedLanguagesLoad()
    {
        QFETCH(QString, path);
        TsFile::File file;
        QString error;
        QVERIFY2(TsFile::read(path, &file, &error), qPrintable(error));
        // completeBaseName drops ".ts", and section from field 1 keeps everything after the first
        // underscore: "velmora_de.ts" gives "de", and "velmora_pt_BR.ts" would give "pt_BR".
        const QString language = QFileInfo(path).completeBaseName().section(QLatin1Char('_'), 1);
        QVERIFY(Translations::languages().contains(language));

        // install returns the language it chose, which must be the file's own language for that
        // locale.
        QCOMPARE(Translations::install(QLocale(language)), language);
        int compared = 0;
        for (const TsFile::Message &m : qAsConst(file.messages)) {
            // Unfinished or vanished entries are skipped, and so are plural ones, since translate
            // is called here without a count to pick a form.
            if (!m.type.isEmpty() || m.numerus)
                continue;
            // A non-empty comment is passed as the disambiguation text, so messages with equal
            // source text in one context are looked up separately.
            QCOMPARE(QCoreApplication::translate(qPrintable(m.context), qPrintable(m.source),
                                                 m.comment.isEmpty() ? nullptr : qPrintable(m.comment)),
                     m.translation);
            ++compared;
        }
        // At least one plain message must be compared, or a file holding only unfinished entries
        // would pass without checking anything.
        QVERIFY(compared > 0);
        // This context and text come from Qt's own catalog, not the client's files. A changed
        // result shows that install also loaded Qt's translation for the language.
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        QVERIFY2(cancel != QLatin1String("Cancel"), "Qt's own translation was not loaded");

        Translations::uninstall();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    // Regional variants map to their base language. A language with no shipped file, and the C
    // locale, fall back to "en".
    void languageFollowsLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("German") << QLocale(QStringLiteral("de_DE")) << "de";
        QTest::newRow("Austrian German") << QLocale(QStringLiteral("de_AT")) << "de";
        QTest::newRow("Swiss German") << QLocale(QStringLiteral("de_CH")) << "de";
        QTest::newRow("Spanish") << QLocale(QStringLiteral("es_ES")) << "es";
        QTest::newRow("Mexican Spanish") << QLocale(QStringLiteral("es_MX")) << "es";
        QTest::newRow("English") << QLocale(QStringLiteral("en_GB")) << "en";
        QTest::newRow("French: none shipped") << QLocale(QStringLiteral("fr_FR")) << "en";
        QTest::newRow("C locale") << QLocale::c() << "en";
    }

    void languageFollowsLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        QCOMPARE(Translations::install(locale), expected);
        // Serves as a probe text: English gives back the source unchanged, and every other
        // language must change it.
        const QString connect = QCoreApplication::translate("MainDialogWindow", "Connect");
        if (expected == QLatin1String("en"))
            QCOMPARE(connect, QStringLiteral("Connect"));
        else
            QVERIFY(connect != QLatin1String("Connect"));
    }
};

// QTEST_MAIN creates the application object that QCoreApplication::translate and the installed
// translators work through.
QTEST_MAIN(tst_Translations)
#include "tst_Translations.moc"
