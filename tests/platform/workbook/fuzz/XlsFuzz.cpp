// A libFuzzer target of the .xls reader: the input is a workbook stream (what the compound file
// holds under "Workbook"); every sheet is read and every cell rendered with its number format.
// Errors the reader reports are the expected outcome of most inputs. Built and run by
// run-fuzzer.sh beside this file, with the address and undefined-behaviour sanitizers.

#include "platform/workbook/XlsWorkbook.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace ferrolin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static const bool started = [] {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        return true;
    }();
    (void)started;
    try {
        TXlsWorkbook book(QStringLiteral("input.xls"),
                          QByteArray(reinterpret_cast<const char *>(Data), qsizetype(Size)));
        for (const TDefinedName &name : book.DefinedNames())
            (void)name.Name.size();
        for (int sheet = 1; sheet <= book.SheetNames().size(); ++sheet) {
            int rows = 0;
            try {
                book.ReadRows(sheet, [&](int, const std::vector<TWorkbookCell> &Cells) {
                    for (const TWorkbookCell &cell : Cells)
                        (void)book.DisplayText(cell);
                    return ++rows < 5000;
                });
            } catch (const EZelError &) {
            }
        }
    } catch (const EZelError &) {
    }
    return 0;
}
