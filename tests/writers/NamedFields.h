#pragma once

// A field list for writer tests: mapped text fields of the given names, numbered from 1.

#include "foundation/ZelTypes.h"

#include <initializer_list>

namespace ferrolin::test {

inline TZELFieldDefs Named(std::initializer_list<const char *> Names)
{
    TZELFieldDefs fields;
    int no = 0;
    for (const char *name : Names) {
        TZELFieldDef f;
        f.FieldName = name;
        f.FieldNo = ++no;
        f.MappingType = fmtMappedTo;
        f.DataType = "STRING";
        f.ValFieldType = zftString;
        fields.push_back(f);
    }
    return fields;
}

} // namespace ferrolin::test
