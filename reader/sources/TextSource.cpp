// The text kind (dsText): delimited and fixed-width text files, one file at a time, read by the
// reader's own text routines.

#include "reader/SourceRead.h"

namespace ferrolin {

const TSourceKind &TextSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("TEXT");
        entry.Editor.SampleReadsFile = true;
        entry.Editor.ShowsFile = true;
        entry.Editor.EditsFile = true;
        entry.Editor.ColumnCommands = true;
        entry.Editor.ReloadsOnColumns = true;
        entry.Editor.ColoursHeaderLines = true;
        entry.Editor.AutoFormatProbes = true;
        entry.Image = 139;
        entry.Kind = dsText;
        entry.Drive = TSourceDrive::Files;
        entry.Read = [](TSourceRead &Source) { Source.ReadText(Source.Connection()); };
        entry.ProbeColumns = [](TSourceRead &Source) {
            return Source.EstimateTextColumns(Source.Connection());
        };
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Text File(s)");
        form.Order = 1;
        form.Page = TSourcePage::File;
        form.Show({scTextTab, scLinesToSkip});
        form.Hide({scConnectionTab, scFileSubdirectories});
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
