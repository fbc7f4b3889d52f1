/*
 * Writes a list of tables, views and procedures with their field names to an XML file and reads it
 * back. Both directions keep apart an object whose fields are unknown and one known to have none.
 * Failures are reported as EZelError, and loading returns either the whole container or nothing.
 */
#include "workbench/QbMetadataContainer.h"

#include "foundation/ZelException.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace ferrolin {

namespace {

// LoadMetadataXml accepts exactly these words as the kind, so the two must change together.
// Procedure is tested first and wins when both flags are set.
QString kindName(const TQbObject &Object)
{
    return Object.Procedure ? QStringLiteral("procedure")
           : Object.View    ? QStringLiteral("view")
                            : QStringLiteral("table");
}

} // namespace

QString QbObjectKindCaption(const TQbObject &Object)
{
    return Object.Procedure ? QStringLiteral("Procedure")
           : Object.View    ? QStringLiteral("View")
                            : QStringLiteral("Table");
}

void SaveMetadataXml(const TQbMetadataContainer &Metadata, const QString &FileName)
{
    // QSaveFile writes to a temporary file and replaces FileName only on commit, so a failure
    // before that leaves an existing file as it was.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EZelError(QStringLiteral("Cannot write \"%1\": %2").arg(FileName, file.errorString()));
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("metadata"));
    for (const TQbObject &o : Metadata.Objects) {
        xml.writeStartElement(QStringLiteral("object"));
        xml.writeAttribute(QStringLiteral("schema"), o.Schema);
        xml.writeAttribute(QStringLiteral("name"), o.Name);
        xml.writeAttribute(QStringLiteral("kind"), kindName(o));
        // Fields are looked up by schema and name together, so objects of the same name in two
        // schemas stay apart.
        const auto fields = Metadata.Fields.constFind(qMakePair(o.Schema, o.Name));
        if (fields != Metadata.Fields.constEnd()) {
            // An object whose fields are known, even none, says so.
            xml.writeAttribute(QStringLiteral("fields"), QStringLiteral("known"));
            for (const QString &f : *fields) {
                xml.writeStartElement(QStringLiteral("field"));
                xml.writeAttribute(QStringLiteral("name"), f);
                xml.writeEndElement();
            }
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // The writer is tested first, so a document with a write error is never committed.
    if (xml.hasError() || !file.commit())
        throw EZelError(QStringLiteral("Cannot write \"%1\": %2").arg(FileName, file.errorString()));
}

TQbMetadataContainer LoadMetadataXml(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EZelError(QStringLiteral("Cannot read \"%1\": %2").arg(FileName, file.errorString()));
    QXmlStreamReader xml(&file);
    TQbMetadataContainer metadata;
    // Throws on every call, so the code after a check can count on its condition being met.
    const auto fail = [&](const QString &What) {
        throw EZelError(QStringLiteral("\"%1\", line %2: %3").arg(FileName).arg(xml.lineNumber()).arg(What));
    };
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("metadata"))
        fail(xml.hasError() ? xml.errorString() : QStringLiteral("the document is no <metadata>"));
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("object"))
            fail(QStringLiteral("<%1> where an <object> was expected").arg(xml.name()));
        const QXmlStreamAttributes a = xml.attributes();
        TQbObject o;
        // A missing schema is accepted and read as empty, while a missing name or kind is refused
        // below.
        o.Schema = a.value(QStringLiteral("schema")).toString();
        o.Name = a.value(QStringLiteral("name")).toString();
        const QString kind = a.value(QStringLiteral("kind")).toString();
        if (o.Name.isEmpty())
            fail(QStringLiteral("an object without a name"));
        if (kind != QLatin1String("table") && kind != QLatin1String("view") &&
            kind != QLatin1String("procedure"))
            fail(QStringLiteral("the kind \"%1\" of \"%2\" is none of table, view, procedure")
                     .arg(kind, o.Name));
        o.View = kind == QLatin1String("view");
        o.Procedure = kind == QLatin1String("procedure");
        const bool known = a.value(QStringLiteral("fields")) == QLatin1String("known");
        QStringList fields;
        while (xml.readNextStartElement()) {
            const QString name = xml.attributes().value(QStringLiteral("name")).toString();
            if (xml.name() != QLatin1String("field") || name.isEmpty())
                fail(QStringLiteral("a field of \"%1\" without a name").arg(o.Name));
            fields << name;
            // Moves past the end of the field; otherwise the next readNextStartElement would meet
            // that end tag, return false and finish the loop after the first field.
            xml.skipCurrentElement();
        }
        // The mark without any field gives an empty list, and neither mark nor field gives no
        // entry at all. Fields listed without the mark count as known.
        if (known || !fields.isEmpty())
            metadata.Fields.insert(qMakePair(o.Schema, o.Name), fields);
        metadata.Objects.push_back(o);
    }
    // Broken XML makes readNextStartElement return false, which ends the loops just as a normal
    // end does; this check refuses the partial result.
    if (xml.hasError())
        fail(xml.errorString());
    return metadata;
}

} // namespace ferrolin
