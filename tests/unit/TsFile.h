#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Reading and writing Qt Linguist .ts files, and running lupdate over the
// client's sources, for the translation tests.
namespace TsFile {

struct Message
{
    QString context;
    QString source;
    QString comment;
    QString translation;
    QString type; // "" when finished, else "unfinished", "vanished" or "obsolete"
    bool numerus = false;
    QStringList numerusForms;

    QString key() const { return context + QLatin1Char('\x1f') + source + QLatin1Char('\x1f') + comment; }
};

struct File
{
    QString language;
    QVector<Message> messages;
};

// False with `error` set when the file cannot be read or parsed.
bool read(const QString &path, File *file, QString *error);
bool write(const QString &path, const File &file);

// Every text of the sources as lupdate finds it (all unfinished); empty
// with `error` set when lupdate fails.
QVector<Message> extract(const QString &sourceDir, const QString &lupdate, QString *error);

// What stops a language from being complete: texts of `expected` that are
// missing or unfinished in `file`, entries no source has any more, empty
// translations, and %1-style markers or line breaks the translation lost.
QStringList problems(const File &file, const QVector<Message> &expected);

} // namespace TsFile
