#pragma once

// The record types of the binary workbook format (BIFF5 and BIFF8) that its reader and writer use,
// and the format's limits.

#include <QtGlobal>

namespace ferrolin::biff {

enum TRecordType : quint16
{
    rtFormula = 0x0006,
    rtEof = 0x000A,
    rtExternSheet = 0x0017,
    rtName = 0x0018,
    rtFilePass = 0x002F,
    rtFont = 0x0031,
    rtDateMode = 0x0022,
    rtContinue = 0x003C,
    rtCodePage = 0x0042,
    rtWindow1 = 0x003D,
    rtBoundSheet = 0x0085,
    rtMulRk = 0x00BD,
    rtMulBlank = 0x00BE,
    rtRString = 0x00D6,
    rtXf = 0x00E0,
    rtSst = 0x00FC,
    rtLabelSst = 0x00FD,
    rtDimension = 0x0200,
    rtBlank = 0x0201,
    rtNumber = 0x0203,
    rtLabel = 0x0204,
    rtBoolErr = 0x0205,
    rtString = 0x0207,
    rtRow = 0x0208,
    rtArray = 0x0221,
    rtStyle = 0x0293,
    rtTable = 0x0236,
    rtWindow2 = 0x023E,
    rtRk = 0x027E,
    rtFormatRecord = 0x041E,
    rtSharedFormula = 0x04BC,
    rtSupBook = 0x01AE,
    rtBof = 0x0809
};

// BOF versions and substream kinds.
constexpr quint16 VersionBiff8 = 0x0600;
constexpr quint16 VersionBiff5 = 0x0500;
constexpr quint16 SubstreamGlobals = 0x0005;
constexpr quint16 SubstreamWorksheet = 0x0010;

// The most data one record may carry in BIFF8; longer data goes on in CONTINUE records.
constexpr int MaxRecordData = 8224;
// A BIFF8 sheet's rows and columns.
constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;
// The most characters a cell's text may have.
constexpr int MaxCellText = 32767;

} // namespace ferrolin::biff
