/*
 * Turns Qt Linguist .ts XML into lists of Message and back, runs lupdate over the sources into a
 * temporary .ts file that read() then parses, and compares one language's file against those
 * extracted texts. Messages are matched between files only through key(), so the same source text
 * under another context or comment counts as a different entry.
 */
#include "TsFile.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace TsFile {

bool read(const QString &path, File *file, QString *error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    // Only the messages are reset; language keeps its old value unless a TS element sets it.
    file->messages.clear();
    QXmlStreamReader xml(&in);
    QString context;
    Message message;
    // A streaming pass: a name element sets the context for the messages that follow it, each
    // message is filled field by field as its children arrive, and it is stored only when its end
    // tag is reached.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("TS")) {
                file->language = xml.attributes().value(QLatin1String("language")).toString();
            } else if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                // Starting fresh stops a comment, type or forms of the previous message from
                // leaking into one that lacks them.
                message = Message();
                message.context = context;
                message.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            } else if (name == QLatin1String("source")) {
                message.source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                message.comment = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                message.type = xml.attributes().value(QLatin1String("type")).toString();
                if (message.numerus) {
                    // Each child of a numerus translation is one form; translation takes the first
                    // form, or stays empty when there are none.
                    while (xml.readNextStartElement())
                        message.numerusForms << xml.readElementText();
                    message.translation = message.numerusForms.value(0);
                } else {
                    message.translation = xml.readElementText();
                }
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            file->messages.append(message);
        }
    }
    // A parse error is reported only after the loop, so messages read before it remain in file.
    if (xml.hasError()) {
        *error = QStringLiteral("%1: %2 at line %3").arg(path, xml.errorString()).arg(xml.lineNumber());
        return false;
    }
    return true;
}

bool write(const QString &path, const File &file)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE TS>"));
    xml.writeStartElement(QStringLiteral("TS"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.1"));
    xml.writeAttribute(QStringLiteral("language"), file.language);
    QString context;
    bool open = false;
    for (const Message &m : file.messages) {
        // Consecutive messages of one context share a context element; a context that comes back
        // later opens a new one, so contexts A, B, A give three elements.
        if (!open || m.context != context) {
            if (open)
                xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("context"));
            xml.writeTextElement(QStringLiteral("name"), m.context);
            context = m.context;
            open = true;
        }
        xml.writeStartElement(QStringLiteral("message"));
        xml.writeTextElement(QStringLiteral("source"), m.source);
        if (!m.comment.isEmpty())
            xml.writeTextElement(QStringLiteral("comment"), m.comment);
        xml.writeStartElement(QStringLiteral("translation"));
        // With no type attribute, read() gives an empty type, which counts as finished.
        if (!m.type.isEmpty())
            xml.writeAttribute(QStringLiteral("type"), m.type);
        xml.writeCharacters(m.translation);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    if (open)
        xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return true;
}

QVector<Message> extract(const QString &sourceDir, const QString &lupdate, QString *error)
{
    // The directory and extracted.ts are removed when this returns, after read() has finished with
    // the file.
    QTemporaryDir dir;
    const QString ts = dir.filePath(QStringLiteral("extracted.ts"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(lupdate,
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QStringLiteral("-extensions"), QStringLiteral("cpp,h,ui"), sourceDir + QStringLiteral("/src"),
                   QStringLiteral("-ts"), ts});
    // The run may take up to two minutes, and both output channels are merged, so the error text
    // holds whatever lupdate printed.
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        *error = QStringLiteral("lupdate failed: %1").arg(QString::fromLocal8Bit(process.readAll()));
        return {};
    }
    File file;
    if (!read(ts, &file, error))
        return {};
    return file.messages;
}

namespace {

QStringList markers(const QString &text)
{
    // Matches %1, %L1 and %n; sorting makes the order irrelevant, so "%2 of %1" and "%1 of %2"
    // agree.
    static const QRegularExpression marker(QStringLiteral("%L?\\d+|%n"));
    QStringList found;
    auto it = marker.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(0);
    found.sort();
    return found;
}

} // namespace

QStringList problems(const File &file, const QVector<Message> &expected)
{
    QStringList found;
    // Points into file.messages, which must not change during this call; with duplicate keys the
    // last entry wins.
    QHash<QString, const Message *> byKey;
    for (const Message &m : file.messages)
        byKey.insert(m.key(), &m);
    QHash<QString, bool> wanted;
    for (const Message &m : expected) {
        wanted.insert(m.key(), true);
        const Message *t = byKey.value(m.key());
        const QString where = QStringLiteral("%1 \"%2\"").arg(m.context, m.source);
        if (!t) {
            found << QStringLiteral("missing: %1").arg(where);
            continue;
        }
        // Any non-empty type is reported once and skips the content checks for that text.
        if (!t->type.isEmpty()) {
            found << QStringLiteral("%1: %2").arg(t->type, where);
            continue;
        }
        // Each plural form is checked on its own, so one message can give several problems.
        const QStringList forms = t->numerus ? t->numerusForms : QStringList {t->translation};
        for (const QString &translation : forms) {
            if (translation.trimmed().isEmpty()) {
                found << QStringLiteral("empty: %1").arg(where);
            } else if (markers(translation) != markers(m.source)) {
                found << QStringLiteral("markers differ: %1 -> \"%2\"").arg(where, translation);
            } else if (translation.count(QLatin1Char('\n')) != m.source.count(QLatin1Char('\n'))) {
                found << QStringLiteral("line breaks differ: %1 -> \"%2\"").arg(where, translation);
            }
        }
    }
    // Entries of the file that no extracted text has are reported as well, named by their type or
    // as finished.
    for (const Message &m : file.messages) {
        if (!wanted.contains(m.key()))
            found << QStringLiteral("no longer in the sources (%1): %2 \"%3\"")
                         .arg(m.type.isEmpty() ? QStringLiteral("finished") : m.type, m.context, m.source);
    }
    return found;
}

} // namespace TsFile
