/*
 * Picks the client's translation from the catalogues compiled into the resources and installs it
 * on the application object, together with Qt's own catalogue for that language. install first
 * calls uninstall, so the two static QPointer slots hold at most one client translator and one Qt
 * translator at a time. languages reads the shipped codes from the resource file names, and
 * install checks them against the locale's UI languages in order of preference.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

namespace {

Q_LOGGING_CATEGORY(lcTranslations, "velmora.core")

const char resourceFolder[] = ":/translations";

// Function-local statics, so each slot exists on first use; a QPointer turns null if the
// application object deletes its translator.
QPointer<QTranslator> &clientTranslator()
{
    static QPointer<QTranslator> translator;
    return translator;
}

QPointer<QTranslator> &qtTranslator()
{
    static QPointer<QTranslator> translator;
    return translator;
}

// Qt's own catalogue: beside the program on Windows (the package puts it
// there), otherwise where Qt itself was installed.
bool loadQtCatalogue(QTranslator *translator, const QString &language)
{
    const QString name = QStringLiteral("qtbase_") + language;
    const QStringList folders = {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                 QLibraryInfo::location(QLibraryInfo::TranslationsPath)};
    for (const QString &folder : folders) {
        if (translator->load(name, folder))
            return true;
    }
    return false;
}

} // namespace

namespace Translations {

QStringList languages()
{
    QStringList codes;
    const QStringList files = QDir(QLatin1String(resourceFolder)).entryList({QStringLiteral("velmora_*.qm")});
    for (const QString &file : files)
        codes << file.mid(8, file.size() - 8 - 3);
    return codes;
}

QString install(const QLocale &locale)
{
    uninstall();
    // The user's languages in order of preference; English, the texts'
    // own language, ends the search like any language the client has.
    QString file;
    const QStringList shipped = languages();
    for (const QString &uiLanguage : locale.uiLanguages()) {
        // Only the part before the first '-', lower-cased: "pt-BR" and "pt" both look for
        // "velmora_pt".
        const QString language = uiLanguage.section(QLatin1Char('-'), 0, 0).toLower();
        // "c" covers the C locale; stopping here means a language listed after English is never
        // used, and install returns "en".
        if (language == QLatin1String("en") || language == QLatin1String("c"))
            break;
        if (shipped.contains(language)) {
            file = QStringLiteral("velmora_") + language;
            break;
        }
    }
    if (file.isEmpty())
        return QStringLiteral("en");
    // Parented to the application object, which deletes it if uninstall never runs.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file, QLatin1String(resourceFolder))) {
        delete translator;
        return QStringLiteral("en");
    }
    QCoreApplication::installTranslator(translator);
    clientTranslator() = translator;

    const QString language = file.mid(int(qstrlen("velmora_")));
    auto *qt = new QTranslator(QCoreApplication::instance());
    if (loadQtCatalogue(qt, language)) {
        QCoreApplication::installTranslator(qt);
        qtTranslator() = qt;
    } else {
        qCInfo(lcTranslations) << "No Qt translation for" << language;
        delete qt;
    }
    return language;
}

void uninstall()
{
    for (QPointer<QTranslator> *translator : {&clientTranslator(), &qtTranslator()}) {
        if (*translator) {
            QCoreApplication::removeTranslator(*translator);
            // Removed from the application before it is deleted; the slot is set to null even when
            // it was already empty.
            delete translator->data();
        }
        *translator = nullptr;
    }
}

} // namespace Translations
