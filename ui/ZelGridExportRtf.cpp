// The RTF export: one table, the titles in bold in its first row. RTF is 7-bit text: every
// character beyond ASCII is written as a Unicode escape, and the characters RTF itself uses are
// escaped, so no value can end the table or start a control word.

#include "ui/ZelGridExport.h"

#include <QAbstractItemModel>

namespace ferrolin {

namespace {

QString RtfText(const QString &Value)
{
    QString text;
    text.reserve(Value.size());
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value.at(i);
        const ushort code = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            text += QLatin1Char('\\');
            text += c;
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < Value.size() && Value.at(i + 1) == QLatin1Char('\n'))
                ++i;
            text += QStringLiteral("\\line ");
        } else if (c == QLatin1Char('\n')) {
            text += QStringLiteral("\\line ");
        } else if (c == QLatin1Char('\t')) {
            text += QStringLiteral("\\tab ");
        } else if (code < 0x20) {
            // Other control characters have no place in a table cell.
        } else if (code < 0x80) {
            text += c;
        } else {
            // A signed 16-bit number, then the character shown by readers that know no Unicode.
            text += QStringLiteral("\\u%1?").arg(qint16(code));
        }
    }
    return text;
}

} // namespace

void WriteGridRtf(const TGridView &Grid, const QString &FileName)
{
    TExportTextFile file(FileName);
    file.Write(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}"
                              "\\f0\\fs18\r\n"));
    // Column edges in twips: the shown widths, or one width for all.
    QString rowStart = QStringLiteral("\\trowd\\trgaph60");
    int edge = 0;
    for (qsizetype i = 0; i < Grid.Columns.size(); ++i) {
        const int pixels = i < Grid.Widths.size() && Grid.Widths.at(i) > 0 ? Grid.Widths.at(i) : 100;
        edge += pixels * 15;
        rowStart +=
            QStringLiteral("\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx%1")
                .arg(edge);
    }
    const auto writeRow = [&](const std::function<QString(int)> &Value, bool Bold) {
        QString line = rowStart + QStringLiteral("\r\n");
        for (int column : Grid.Columns)
            line += QStringLiteral("\\pard\\intbl") + (Bold ? QStringLiteral("\\b ") : QStringLiteral(" ")) +
                    RtfText(Value(column)) +
                    (Bold ? QStringLiteral("\\b0\\cell\r\n") : QStringLiteral("\\cell\r\n"));
        file.Write(line + QStringLiteral("\\row\r\n"));
    };
    if (Grid.ShowTitles)
        writeRow([&](int Column) { return GridTitle(Grid, Column); }, true);
    const int rows = Grid.Model->rowCount();
    for (int row = 0; row < rows; ++row)
        writeRow([&](int Column) { return GridCellText(Grid, row, Column); }, false);
    file.Write(QStringLiteral("\\pard\r\n}\r\n"));
    file.Commit();
}

} // namespace ferrolin
