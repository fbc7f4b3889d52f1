/*
 * Numbers the kinds of metadata objects and keeps a metadata container in an XML file. A kind is
 * not stored as such: it is worked out from three flags of the object, and its number indexes both
 * the captions shown to the user and the names written to the file, so the two lists must stay in
 * the same order. Saving and loading mirror each other, including the difference between an object
 * whose fields were not read and one known to have none. Both report failure by throwing
 * EZelError.
 */
#include "workbench/querybuilder/QbMetadataContainer.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace ferrolin {

namespace {

// The kinds' names in the file, in the order of the captions.
const QStringList KindNames{QStringLiteral("table"), QStringLiteral("view"), QStringLiteral("procedure"),
                            QStringLiteral("synonym")};

} // namespace

const QStringList &QbObjectKindCaptions()
{
    static const QStringList captions{QStringLiteral("Table"), QStringLiteral("View"),
                                      QStringLiteral("Procedure"), QStringLiteral("Synonym")};
    return captions;
}

// The flags are tested in a fixed order, so an object with several set still has one kind: Synonym
// and View together give 3. With none set it is a table, 0.
int QbObjectKind(const TQbObject &Object)
{
    return Object.Synonym ? 3 : Object.Procedure ? 2 : Object.View ? 1 : 0;
}

// Writes all three flags, so whatever kind the object had before is cleared; 2 leaves only
// Procedure set, and 0 leaves none.
void SetQbObjectKind(TQbObject &Object, int Kind)
{
    FERROLIN_ASSERT(Kind >= 0 && Kind < QbObjectKindCaptions().size(), "a kind is a place in the captions");
    Object.View = Kind == 1;
    Object.Procedure = Kind == 2;
    Object.Synonym = Kind == 3;
}

QString QbObjectKindCaption(const TQbObject &Object)
{
    return QbObjectKindCaptions()[QbObjectKind(Object)];
}

void SaveMetadataXml(const TQbMetadataContainer &Metadata, const QString &FileName)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // save leaves an existing file as it was.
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
        xml.writeAttribute(QStringLiteral("kind"), KindNames[QbObjectKind(o)]);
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
    // A writer error skips commit, and the unfinished output is then discarded.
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
    // Throws every time, so the code after a call to it can rely on the condition just checked.
    const auto fail = [&](const QString &What) {
        throw EZelError(QStringLiteral("\"%1\", line %2: %3").arg(FileName).arg(xml.lineNumber()).arg(What));
    };
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("metadata"))
        fail(xml.hasError() ? xml.errorString() : QStringLiteral("the document is no <metadata>"));
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("object"))
            fail(QStringLiteral("<%1> where an <object> was expected").arg(xml.name()));
        // The attributes are copied because the reader moves on to the field elements below.
        const QXmlStreamAttributes a = xml.attributes();
        TQbObject o;
        o.Schema = a.value(QStringLiteral("schema")).toString();
        o.Name = a.value(QStringLiteral("name")).toString();
        const QString kind = a.value(QStringLiteral("kind")).toString();
        if (o.Name.isEmpty())
            fail(QStringLiteral("an object without a name"));
        // The match is case-sensitive: "view" gives 1, while "View" is refused.
        const int k = KindNames.indexOf(kind);
        if (k < 0)
            fail(QStringLiteral("the kind \"%1\" of \"%2\" is none of %3")
                     .arg(kind, o.Name, KindNames.join(QStringLiteral(", "))));
        SetQbObjectKind(o, k);
        const bool known = a.value(QStringLiteral("fields")) == QLatin1String("known");
        QStringList fields;
        while (xml.readNextStartElement()) {
            const QString name = xml.attributes().value(QStringLiteral("name")).toString();
            if (xml.name() != QLatin1String("field") || name.isEmpty())
                fail(QStringLiteral("a field of \"%1\" without a name").arg(o.Name));
            fields << name;
            // Moves to the end of this field. Otherwise the next readNextStartElement would meet
            // that end tag, return false and end the loop after one field.
            xml.skipCurrentElement();
        }
        // Listed fields count as known even without the attribute; with neither, the object gets
        // no entry and stays unread.
        if (known || !fields.isEmpty())
            metadata.Fields.insert(qMakePair(o.Schema, o.Name), fields);
        metadata.Objects.push_back(o);
    }
    // Malformed or truncated XML also ends the loops above, so without this check a partly read
    // container would be returned as complete.
    if (xml.hasError())
        fail(xml.errorString());
    return metadata;
}

} // namespace ferrolin
