#pragma once

// XSLT 1.0 over documents held as text, hardened as every XML document of the program: nothing is
// fetched from the network or read from files, no external entity is loaded, and a stylesheet may
// neither read nor write files. Parameters are passed as string values, never as expressions, so
// a value cannot change what the stylesheet selects.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace ferrolin {

// The text output of Stylesheet applied to Xml. EZelError when either is not well-formed or the
// transformation fails.
QString TransformXml(const QByteArray &Xml, const QByteArray &Stylesheet,
                     const QList<QPair<QByteArray, QString>> &Parameters = {});

} // namespace ferrolin
