#include "Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

namespace {

Q_LOGGING_CATEGORY(lcTranslations, "velmora.core")

const char resourceFolder[] = ":/translations";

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
    auto *translator = new QTranslator(QCoreApplication::instance());
    // Tries each of the user's languages in order, e.g. "de-AT", then "de".
    if (!translator->load(locale, QStringLiteral("velmora"), QStringLiteral("_"), QLatin1String(resourceFolder))) {
        delete translator;
        return QStringLiteral("en");
    }
    QCoreApplication::installTranslator(translator);
    clientTranslator() = translator;

    // ":/translations/velmora_de.qm" gives "de".
    const QString language = QFileInfo(translator->filePath()).completeBaseName().section(QLatin1Char('_'), 1);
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
            delete translator->data();
        }
        *translator = nullptr;
    }
}

} // namespace Translations
