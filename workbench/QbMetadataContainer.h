#pragma once

// The metadata the query builder works from: the objects (tables, views, procedures) and the fields
// known of each, read from the connection as they are needed or edited by the user for work without
// it; kept in an XML file of its own between sessions.

#include "workbench/QueryMetadataUn.h"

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

// The kind's caption: "Table", "View" or "Procedure".
QString QbObjectKindCaption(const TQbObject &Object);

// <metadata><object schema="" name="" kind="table|view|procedure"><field name=""/>...</object>...
// Both raise EZelError naming the file and, for one it cannot read, the line and what is wrong.
void SaveMetadataXml(const TQbMetadataContainer &Metadata, const QString &FileName);
TQbMetadataContainer LoadMetadataXml(const QString &FileName);

} // namespace ferrolin
