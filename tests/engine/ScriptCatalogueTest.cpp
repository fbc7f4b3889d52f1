// The catalogue the expression editor shows against what a calculation can really call: the
// library's registrations and the names the import engine answers itself.

#include "engine/ZELImporter.h"
#include "engine/ZELScriptBridge.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "script/ZelIL.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// True when some number of arguments (none to six) makes a call of Name compile as a statement of
// a package's calculation.
bool Callable(TZelScriptBridge &Bridge, const QString &Name)
{
    for (int count = 0; count <= 6; ++count) {
        // A variable, so that variable parameters (Delete, Insert, SetLength) take it too.
        QStringList args;
        for (int i = 0; i < count; ++i)
            args.append(QStringLiteral("v"));
        const QString call =
            count == 0 ? Name : Name + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
        try {
            Bridge.PrepareFilter(QStringLiteral("var v; begin while False do begin %1 end end").arg(call));
            return true;
        } catch (const EZelError &) {
        }
    }
    return false;
}

TEST(ScriptCatalogue, EveryCataloguedNameCanBeCalledOrIsListedAsNotCallable)
{
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    TFieldMaps noFields;
    StringArray parameters(spCount);
    TZelScriptBridge bridge(noFields, parameters, SystemParameterNames());
    // Catalogued, but nothing in this program answers them: the script language has no arrays, so
    // array bounds have no meaning for its values.
    const QStringList notCallable = {QStringLiteral("High"), QStringLiteral("Low")};
    QStringList missing;
    for (const TZelFunction &entry : FunctionCatalog()) {
        if (entry.FunctionType == zeftVariables || entry.FunctionType == zeftTemplates)
            continue;
        if (!missing.contains(entry.Name) && !Callable(bridge, entry.Name))
            missing.append(entry.Name);
    }
    EXPECT_EQ(missing, notCallable) << "not callable: " << missing.join(QStringLiteral(", ")).toStdString();
}

} // namespace
