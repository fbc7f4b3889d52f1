#pragma once

// The metadata the query builder works from: the objects (tables, views, procedures, synonyms) and the fields
// known of each, read from the connection as they are needed or edited by the user for work without
// it; kept in an XML file of its own between sessions.

#include "workbench/querybuilder/QueryMetadataUn.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

namespace ferrolin {

struct TQbMetadataContainer
{
    std::vector<TQbObject> Objects;
    // The fields of an object by its schema and name; an object without an entry was not read yet.
    QMap<QPair<QString, QString>, QStringList> Fields;
};

// The kinds' captions in the order of QbObjectKind: "Table", "View", "Procedure", "Synonym".
const QStringList &QbObjectKindCaptions();
// The object's place in QbObjectKindCaptions; SetQbObjectKind makes it the object of that place.
int QbObjectKind(const TQbObject &Object);
void SetQbObjectKind(TQbObject &Object, int Kind);
QString QbObjectKindCaption(const TQbObject &Object);

// <metadata><object schema="" name="" kind="table|view|procedure|synonym"><field name=""/>...
// </object>... A synonym's fields are those of the object it names, as the user or the catalogue
// gave them.
// Both raise EZelError naming the file and, for one it cannot read, the line and what is wrong.
void SaveMetadataXml(const TQbMetadataContainer &Metadata, const QString &FileName);
TQbMetadataContainer LoadMetadataXml(const QString &FileName);

} // namespace ferrolin
