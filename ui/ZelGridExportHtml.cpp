// The HTML export: one table in a UTF-8 page, the titles as its head. Every value is escaped, so no
// value can add markup to the page.

#include "ui/ZelGridExport.h"

#include <QAbstractItemModel>

namespace ferrolin {

namespace {

// The order of the replacements matters. Escaping comes first, or it would escape the <br> tags
// added below, and CR LF goes before the single characters, or one line break would become two.
// "a<b", CR LF, "c" gives "a&lt;b<br>c".
QString HtmlText(const QString &Value)
{
    QString text = Value.toHtmlEscaped();
    text.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    text.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    return text;
}

} // namespace

// Writes the page piece by piece, one string per row, so the whole table is not built up in
// memory.
void WriteGridHtml(const TGridView &Grid, const QString &FileName)
{
    TExportTextFile file(FileName);
    file.Write(QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                              "<style>table{border-collapse:collapse;font-family:sans-serif;font-size:9pt}"
                              "th,td{border:1px solid #a0a0a0;padding:2px 4px;vertical-align:top}"
                              "th{background:#e8e8e8}</style>\r\n</head>\r\n<body>\r\n<table>\r\n"));
    // Without titles the head is left out entirely and the table begins with its body.
    if (Grid.ShowTitles) {
        QString line = QStringLiteral("<thead><tr>");
        for (int column : Grid.Columns)
            line += QStringLiteral("<th>") + HtmlText(GridTitle(Grid, column)) + QStringLiteral("</th>");
        file.Write(line + QStringLiteral("</tr></thead>\r\n"));
    }
    file.Write(QStringLiteral("<tbody>\r\n"));
    const int rows = Grid.Model->rowCount();
    for (int row = 0; row < rows; ++row) {
        QString line = QStringLiteral("<tr>");
        for (int column : Grid.Columns)
            line +=
                QStringLiteral("<td>") + HtmlText(GridCellText(Grid, row, column)) + QStringLiteral("</td>");
        file.Write(line + QStringLiteral("</tr>\r\n"));
    }
    file.Write(QStringLiteral("</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n"));
    // Reached only when each write succeeded; an exception before it discards the unfinished page.
    file.Commit();
}

} // namespace ferrolin
