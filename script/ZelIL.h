#pragma once

// The catalogue of the script language that the expression editor shows: the functions that
// calculations and filters call, the variable macros, code templates and keywords, each with its
// call pattern or snippet, a description and a category. It only describes: what a script can call
// is decided by the interpreter's registered functions and by the names the import engine answers.
// Built once, on first use, and never changed afterwards.

#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ferrolin {

// The 318 entries in display order; a name can occur twice ("Tan", "ArcTan"), and lookups find the
// first.
const std::vector<TZelFunction> &FunctionCatalog();

// The position (from 0) of the first entry whose name equals Name without regard to letter case,
// or -1.
qint32 FunctionIndexByName(const QString &Name);

// Clears List and adds the name of every entry of the category in catalogue order; zeftAll adds
// every name, duplicates included.
void ListCatalogFunctions(TZelFunctionType FunctionType, QStringList &List);

// The caption of a category in the expression editor ("All Functions", "String Functions", ...).
QString FunctionTypeCaption(TZelFunctionType FunctionType);

} // namespace ferrolin
