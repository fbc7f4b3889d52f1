#pragma once

// The header texts of the two Qlik table formats (QVX and QVD): element lookup as those files are
// read, and the escaping of element texts.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace ferrolin {

// The text of the element Name in Text: the text after the first "<Name>" within the part before the
// first "</Name>", both tags found regardless of letter case; empty when either tag is missing.
// Entities are left as they stand.
QString QlikElementRaw(QStringView Text, QStringView Name);

// QlikElementRaw with the XML entities (&amp; &lt; &gt; &quot; &apos; and numeric references)
// replaced by their characters.
QString QlikElement(QStringView Text, QStringView Name);

// Text divided at every CloseTag (letter case ignored), each part without any OpenTag; the text after
// the last CloseTag is not a part.
QStringList QlikSplitElements(QStringView Text, QStringView OpenTag, QStringView CloseTag);

// Text with "&", "<" and ">" written as entities, so a name can never end its element early.
QString QlikXmlEscape(QStringView Text);
QString QlikXmlUnescape(QStringView Text);

// "<Name>" + escaped Value + "</Name>" + CR LF.
QString QlikXmlLine(QStringView Name, QStringView Value);

// The number format block of a field header: Element (FieldFormat or NumberFormat) around the
// lines Type, nDec, UseThou, Fmt, Dec and Thou.
QString QlikFormatXml(QStringView Element, int Type, qint32 nDec, qint32 UseThou, QStringView Fmt,
                      QStringView Dec, QStringView Thou);
// The position of a number format word ("UNKNOWN", "ASCII", ... "INTERVAL", matched exactly); -1 for
// any other word.
int QlikFormatIndex(const QString &Word);

// A decimal integer, blanks around it allowed; false for anything else and for values out of range.
bool QlikParseInteger(const QString &Text, qint64 &Value);
// The integer of an element text; Default when it is missing, not an integer or beyond 32 bits.
qint32 QlikIntegerOr(const QString &Text, qint32 Default);
// "true" or "false" in any letter case, or a decimal number (0 is false).
bool QlikParseBoolean(const QString &Text, bool &Value);

} // namespace ferrolin
