/*
 * Builds one fixed, in-memory catalog of script function names, call patterns and descriptions,
 * each entry under a category, and answers lookups on it. The entries are text only: nothing here
 * registers or runs a function. Each group of entries has its own builder, and the builders run
 * once, in a fixed order, on the first request for the catalog; from then on every reader shares
 * the same constant list. An entry's position in that list is its index, so the order of the
 * builders and of the rows inside them decides what the lookup by name returns. Categories are
 * labels, not sections: several of them come up again in a later builder.
 */
#include "script/ZelIL.h"

#include "foundation/ZelSettings.h"

#include <initializer_list>
#include <iterator>

namespace ferrolin {

namespace {

using TCatalog = std::vector<TZelFunction>;

// One entry's texts: the name, its call pattern (or snippet) and its description.
struct TEntryText
{
    // The key of the catalog: FunctionIndexByName compares it without regard to letter case, and
    // ListCatalogFunctions hands it out. A name that occurs twice can only be found at its first
    // place.
    const char *Name;
    // For a function, the way to call it; for a template, the code itself, line ends included. No
    // function here parses it, so the patterns need no common form: some state a result type after
    // a colon and others leave it out.
    const char *Example;
    // Usually a sentence, but for many date functions a sample call with real arguments, so it
    // cannot be relied on to read as prose.
    const char *Description;
};

// Every builder reaches the catalog through this function, directly or by way of addEntries, so it
// is the one place to change when an entry gains a field. It only appends: it does not look for a
// name already present, and the new entry's index is the size the catalog had before the call.
void AddCatalogEntry(TCatalog &Catalog, TZelFunctionType FunctionType, const QString &Name,
                     const QString &Example, const QString &Description)
{
    // The braces fill the entry by position, and here the category comes last although it is the
    // second parameter. The three texts have the same type, so swapping two of them would still
    // compile and would show up only as wrong texts in the catalog.
    Catalog.push_back(TZelFunction{Name, Example, Description, FunctionType});
}

// Appends the rows in the order written, all under one category; a block that mixes categories
// needs one call for each. The texts are turned into QString values on the way, so nothing in the
// catalog points into the temporary list after the call.
void addEntries(TCatalog &Catalog, TZelFunctionType FunctionType, std::initializer_list<TEntryText> Entries)
{
    // The rows are decoded as UTF-8, so a name or description may hold characters beyond ASCII as
    // long as the source file is saved and compiled as UTF-8.
    for (const TEntryText &entry : Entries)
        AddCatalogEntry(Catalog, FunctionType, QString::fromUtf8(entry.Name),
                        QString::fromUtf8(entry.Example), QString::fromUtf8(entry.Description));
}

// Each name here yields two catalog entries, one for texts and one for files, because addDigests
// runs once for each kind. Adding a name therefore shifts the index of later entries by one after
// the first run and by two after the second.
const char *const digestNames[] = {"CRC16",  "CRC24",  "CRC32",  "Adler32",   "CRC64", "eDonkey",
                                   "eMule",  "MD4",    "MD5",    "RIPEMD160", "SHA1",  "SHA224",
                                   "SHA256", "SHA384", "SHA512", "Whirlpool"};

// The checksum and digest functions over texts, or over files ("FileCRC16" ...).
void addDigests(TCatalog &Catalog, TZelFunctionType FunctionType, bool OfFiles)
{
    // Name, pattern and description are all put together from the one algorithm name, which keeps
    // the text and the file variants worded alike. For "SHA256" with OfFiles set, the name is
    // "FileSHA256", the pattern "FileSHA256(FileName,Format)" and the description starts "Returns
    // SHA256 checksum of a File".
    for (const char *digest : digestNames) {
        // Kept apart from the entry's name because the description mentions the bare algorithm,
        // without the "File" prefix, in both variants.
        const QString algorithm = QString::fromLatin1(digest);
        const QString name = OfFiles ? QStringLiteral("File") + algorithm : algorithm;
        // The pattern starts with the finished name, so the prefix of a file variant is carried
        // into it; only the first parameter differs, String or FileName.
        AddCatalogEntry(
            Catalog, FunctionType, name,
            name + (OfFiles ? QStringLiteral("(FileName,Format)") : QStringLiteral("(String,Format)")),
            QStringLiteral("Returns ") + algorithm +
                (OfFiles ? QStringLiteral(" checksum of a File, Format 0=HEX ,1=Base64")
                         : QStringLiteral(" checksum of a String, Format 0=HEX ,1=Base64")));
    }
}

// The first block: the standard text routines and the library's own.
void AddStringFunctions(TCatalog &Catalog)
{
    // These 20 rows take the indexes 0 to 19, since this builder runs first on an empty catalog.
    // LowerCase stands here at 0, while its counterpart UpperCase comes only with
    // addLibraryFunctions, at 261.
    addEntries(
        Catalog, zeftString,
        {
            {"LowerCase", "LowerCase(String):String", "LowerCase returns a string converted to lower case"},
            {"AnsiUpperCase", "AnsiUpperCase(String):String",
             "Returns a string converted to upper case by the rules of the user's language"},
            {"AnsiLowerCase", "AnsiLowerCase(String):String",
             "Returns a string converted to lower case by the rules of the user's language"},
            {"AnsiCompareStr", "AnsiCompareStr(S1,S2):Integer",
             "Compares two strings by the user's language, letter case counting: -1, 0 or 1"},
            {"AnsiCompareText", "AnsiCompareText(S1,S2):Integer",
             "Compares two strings by the user's language, letter case ignored: -1, 0 or 1"},
            {"AnsiStrLIComp", "AnsiStrLIComp(S1,S2,MaxLen):Integer",
             "Compares the first MaxLen characters of two strings, letter case ignored: -1, 0 or 1"},
            {"AnsiLastChar", "AnsiLastChar(String):String", "Returns the last character of a string"},
            {"Trim", "Trim(String):String", "Removes leading and trailing spaces and control characters"},
            {"TrimLeft", "TrimLeft(String):String", "Removes leading spaces and control characters"},
            {"TrimRight", "TrimRight(String):String", "Removes trailing spaces and control characters"},
            {"QuotedStr", "QuotedStr(String):String",
             "Returns the string in single quotes, with every single quote inside doubled"},
            {"AnsiQuotedStr", "AnsiQuotedStr(String,Quote):String",
             "Returns the string enclosed in the Quote character, with every Quote inside doubled"},
            {"AnsiExtractQuotedStr", "AnsiExtractQuotedStr(String,Quote):String",
             "Returns the text between the Quote characters at the start of the string, doubled quotes "
             "made single"},
            {"AnsiPos", "AnsiPos(SubStr,String):Integer",
             "Returns the position of SubStr in String, 0 when it does not occur"},
            {"Chr", "Chr(Code):String", "Returns the character with the character code Code"},
            {"Length", "Length(String):Integer", "Returns the number of characters of a string"},
            {"Copy", "Copy(String,Index,Count):String",
             "Returns Count characters of String starting at position Index"},
            {"Pos", "Pos(SubStr,String):Integer",
             "Returns the position of SubStr in String, 0 when it does not occur"},
            {"Delete", "Delete(S,Index,Count):String",
             "Deletes Count characters of S starting at position Index"},
            {"Insert", "Insert(Source,S,Index):String", "Inserts Source into S at position Index"},
        });
    // The 16 digests sit between the two halves of the string block, at the indexes 20 to 35.
    // Moving this call changes the index of the rows around it and the order in which the string
    // category is listed.
    addDigests(Catalog, zeftString, false);
    // The second half follows at 36 with GUID and ends at 57, which makes 58 string entries in
    // this builder. They share the category of the rows above, so a listing by category shows no
    // border between the two halves.
    addEntries(
        Catalog, zeftString,
        {
            {"GUID", "GUID", "Returns GUID"},
            {"StrGetLine", "StrGetLine(String,FieldNo,Delimiter,Quote):String",
             "Call StrGetLine to part of delimited string"},
            {"DeleteCharacters", "DeleteCharacters(S,CharactersToDelete):String",
             "Deletes specific characters from the string"},
            {"DeleteLeadingCharacters", "DeleteLeadingCharacters(S,CharactersToDelete):String",
             "Deletes specific leading characters from the string"},
            {"DeleteTrailingCharacters", "DeleteTrailingCharacters(S,CharactersToDelete):String",
             "Deletes specific trailing characters from the string"},
            {"KeepCharacters", "KeepCharacters(S,CharactersToKeep):String",
             "Deletes all characters from the string except CharactersToKeep"},
            {"EnsureNoPrefix", "EnsureNoPrefix(S,Prefix):String",
             "Removes prefix from the string when present"},
            {"EnsureNoSuffix", "EnsureNoSuffix(S,Suffix):String",
             "Removes suffix from the string when present"},
            {"EnsurePrefix", "EnsurePrefix(S,Prefix):String", "Adds prefix to the string when not present"},
            {"EnsureSuffix", "EnsureSuffix(S,Suffix):String", "Adds suffix to the string when not present"},
            {"EscapeString", "EscapeString(S):String", "C style sring escape"},
            {"UnEscapeString", "UnEscapeString(S):String", "C style sring unescape"},
            {"LeftDelete", "LeftDelete(S,Length):String", "Deletes Left part of the string"},
            {"LeftPad", "LeftPad(S,Length,Char):String", "Pads Left part of the string with Character Char"},
            {"RightDelete", "RightDelete(S,Length):String", "Deletes Right part of the string"},
            {"RegularExpression", "RegularExpression(S,Expression):Boolean",
             "Returns true if string matches expression"},
            {"EncodeXMLElement", "EncodeXMLElement(S,ElementName):String",
             "Returns XML Element ElementName=\"S\""},
            {"DecodeXMLElement", "DecodeXMLElement(S,ElementName):String", "Returns XML Element Value"},
            {"EncodeXMLAttribute", "EncodeXMLAttribute(S,AttributeName):String", "Returns XML Attribute"},
            {"DecodeXMLAttribute", "DecodeXMLAttribute(S,AttributeName):String",
             "Returns XML Attribute Value"},
            {"EncodeXMLString", "EncodeXMLString(S):String", "Returns XML String"},
            {"DecodeXMLString", "DecodeXMLString(S):String", "Returns String with its XML entities decoded"},
        });
}

// Adds the first part of the conversion category, at the indexes 58 to 69. Its remaining five
// entries come from addLibraryFunctions, so a new conversion function can go in either place, with
// a different index as the result.
void addConversions(TCatalog &Catalog)
{
    // StrToInt and StrToIntDef are separate rows because they differ in what a text that is no
    // integer leads to: the second has a Default to give back. The descriptions of the date and
    // time rows name the regional formats, unlike the library's own date functions, which take a
    // Format argument.
    addEntries(
        Catalog, zeftConversion,
        {
            {"IntToStr", "IntToStr(Integer):String", "Converts an integer to a string"},
            {"IntToHex", "IntToHex(Integer,Digits):String",
             "Converts an integer to hexadecimal digits, at least Digits of them"},
            {"StrToInt", "StrToInt(String):Integer", "Converts a string to an integer"},
            {"StrToIntDef", "StrToIntDef(String,Default):Integer",
             "Converts a string to an integer, or gives Default when it is not one"},
            {"FloatToStr", "FloatToStr(Float):String", "Converts a floating point value to a string"},
            {"StrToFloat", "StrToFloat(String):Float", "Converts a string to a floating point value"},
            {"DateToStr", "DateToStr(DateTime):String", "Writes the date in the regional short date format"},
            {"TimeToStr", "TimeToStr(DateTime):String", "Writes the time in the regional long time format"},
            {"DateTimeToStr", "DateTimeToStr(DateTime):String",
             "Writes the date, and the time unless it is midnight, in the regional formats"},
            {"StrToDate", "StrToDate(String):DateTime", "Reads a date written in the regional date order"},
            {"StrToTime", "StrToTime(String):DateTime", "Reads a time of day"},
            {"StrToDateTime", "StrToDateTime(String):DateTime",
             "Reads a date and a time written in the regional order"},
        });
}

// Adds the whole file system category in one run, 38 entries at the indexes 70 to 107: 19
// routines, the 16 file digests and three more functions. No other builder uses this category.
void addFileSystem(TCatalog &Catalog)
{
    // The path routines come in pairs that differ in a detail the description has to state:
    // ExtractFilePath keeps the trailing separator and ExtractFileDir drops it. Keep such details
    // when rewording a row, as the catalog has no other field to hold them.
    addEntries(
        Catalog, zeftFileSystem,
        {
            {"FileAge", "FileAge(FileName):DateTime", "Returns the date and time a file was last changed"},
            {"FileExists", "FileExists(FileName):Boolean", "Returns true if the file exists"},
            {"DeleteFile", "DeleteFile(FileName):Boolean", "Deletes a file; true when it was deleted"},
            {"RenameFile", "RenameFile(OldName,NewName):Boolean", "Renames a file; true when it was renamed"},
            {"ChangeFileExt", "ChangeFileExt(FileName,Extension):String",
             "Returns the file name with another extension"},
            {"ExtractFilePath", "ExtractFilePath(FileName):String",
             "Returns the folder part of a file name, with its trailing separator"},
            {"ExtractFileDir", "ExtractFileDir(FileName):String",
             "Returns the folder part of a file name, without its trailing separator"},
            {"ExtractFileDrive", "ExtractFileDrive(FileName):String",
             "Returns the drive part of a file name"},
            {"ExtractFileName", "ExtractFileName(FileName):String",
             "Returns the name and extension part of a file name"},
            {"ExtractFileExt", "ExtractFileExt(FileName):String",
             "Returns the extension of a file name, with its dot"},
            {"ExpandFileName", "ExpandFileName(FileName):String",
             "Returns the full path of a relative file name"},
            {"ExpandUNCFileName", "ExpandUNCFileName(FileName):String",
             "Returns the full path of a file name, with shared network folders written in full"},
            {"ExtractRelativePath", "ExtractRelativePath(BaseName,DestName):String",
             "Returns the path of DestName relative to the folder of BaseName"},
            {"DiskFree", "DiskFree(Drive):Integer",
             "Returns the free bytes of a drive, 0 for the current one"},
            {"DiskSize", "DiskSize(Drive):Integer",
             "Returns the size in bytes of a drive, 0 for the current one"},
            {"GetCurrentDir", "GetCurrentDir:String", "Returns the current folder"},
            {"SetCurrentDir", "SetCurrentDir(Dir):Boolean", "Makes Dir the current folder of the script"},
            {"CreateDir", "CreateDir(Dir):Boolean", "Creates a folder; true when it was created"},
            {"RemoveDir", "RemoveDir(Dir):Boolean", "Removes an empty folder; true when it was removed"},
        });
    // The same digest names as in the string block, now with the "File" prefix, which keeps the
    // two sets apart for the lookup by name: "MD5" finds the text function and "FileMD5" the file
    // one.
    addDigests(Catalog, zeftFileSystem, true);
    // Called separately from the rows above only so that these three follow the digests, at 105 to
    // 107; category and handling are the same.
    addEntries(Catalog, zeftFileSystem,
               {
                   {"FileSize", "FileSize(FileName)", "Returns size of a File"},
                   {"FileLine", "FileLine(FileName,LineNumber)", "Returns a line of a file"},
                   {"CopyFile", "CopyFile(SourceFile,TargetFile,Overwrite)",
                    "The CopyFile function copies an existing file to a new file."},
               });
}

// Adds nine of the ten numeric entries, at the indexes 108 to 116; the tenth, Sign, is appended by
// addLibraryFunctions. Trigonometry, logarithms and powers have a category of their own in
// addMath.
void addNumbers(TCatalog &Catalog)
{
    // Floor, Round, Trunc and Ceil differ only in how they treat a fraction, so their descriptions
    // must stay exact. For -2.5, as described, Floor gives -3, Round gives -2 (the even
    // neighbour), Trunc gives -2 and Ceil gives -2.
    addEntries(Catalog, zeftNumber,
               {
                   {"Abs", "Abs(X):Float", "Returns the absolute value of X"},
                   {"Floor", "Floor(X):Integer", "Returns the largest integer that is not above X"},
                   {"Round", "Round(X):Integer", "Rounds X to the nearest integer, a half to the even one"},
                   {"Trunc", "Trunc(X):Integer", "Returns the integer part of X"},
                   {"Ceil", "Ceil(X):Integer", "Returns the smallest integer that is not below X"},
                   {"Max", "Max(A,B):Float", "Returns the larger of A and B"},
                   {"Min", "Min(A,B):Float", "Returns the smaller of A and B"},
                   {"RandG", "RandG(Mean,StdDev):Float",
                    "Returns a random number of a normal distribution with mean Mean and deviation StdDev"},
                   {"RandomRange", "RandomRange(From,To):Integer",
                    "Returns a random integer from From up to but not including To"},
               });
}

// Adds the first 11 date entries, at the indexes 117 to 127. The functions that work on date texts
// with a Format argument follow under the same category in addLibraryFunctions, so the listing of
// the category shows both groups one after the other.
void addDates(TCatalog &Catalog)
{
    // Date, Time and Now have patterns without parentheses because they take no arguments. Their
    // names are short and general, but the lookup compares whole names, so "Date" never matches
    // "DateToStr" or "EncodeDate".
    addEntries(Catalog, zeftDatetime,
               {
                   {"EncodeDate", "EncodeDate(Year,Month,Day):DateTime",
                    "Returns the date of a year, month and day"},
                   {"EncodeTime", "EncodeTime(Hour,Min,Sec,MSec):DateTime", "Returns a time of day"},
                   {"DayOfWeek", "DayOfWeek(Date):Integer",
                    "Returns the day of the week, 1 for Sunday to 7 for Saturday"},
                   {"Date", "Date:DateTime", "Returns the current date"},
                   {"Time", "Time:DateTime", "Returns the current time of day"},
                   {"Now", "Now:DateTime", "Returns the current date and time"},
                   {"IncMonth", "IncMonth(Date,Months):DateTime", "Moves a date by a number of months"},
                   {"IsLeapYear", "IsLeapYear(Year):Boolean", "Returns true if the year has 29 February"},
                   {"FormatDateTime", "FormatDateTime(Format,DateTime):String",
                    "Writes a date and time in the pattern Format, such as 'yyyy-mm-dd hh:nn:ss'"},
                   {"UTCToLocalDateTime", "UTCToLocalDateTime(DateTime):Datetime",
                    "UTCToLocalDateTime Converts UTC Date Time to Local Date Time"},
                   {"LocalDateTimeToUTC", "LocalDateTimeToUTC(DateTime):Datetime",
                    "LocalDateTimeToUTC Converts Local Date Time to UTC Date Time"},
               });
}

// Adds 12 entries at the indexes 128 to 139; Iif, GetSystemVariable and GetExcelCellValue join the
// same category later, from addLibraryFunctions.
void addMisc(TCatalog &Catalog)
{
    // SetVariable and SetPackageVariable, and their Get counterparts, are distinct entries with
    // distinct names. They are functions to call, unlike the ready-made macros in angle brackets
    // that addVariables puts under a category of its own.
    addEntries(Catalog, zeftMisc,
               {
                   {"High", "High(X):Integer", "Returns the highest value of the range of X"},
                   {"Low", "Low(X):Integer", "Returns the lowest value of the range of X"},
                   {"SetLength", "SetLength(S,Length)", "Sets the length of the string variable S"},
                   {"SetVariable", "SetVariable(Name,Value)", "Sets Variable Value"},
                   {"GetVariable", "GetVariable(Name)", "Returns Variable Value"},
                   {"SetPackageVariable", "SetPackageVariable(Name,Value)", "Sets Package Variable Value"},
                   {"GetPackageVariable", "GetPackageVariable(Name)", "Returns Package Variable Value"},
                   {"ExecuteObject", "ExecuteObject(ObjectId)",
                    "Executes tranformation, import, sql script or package"},
                   {"FileToString", "FileToString(const FileName: AnsiString): AnsiString",
                    "Returns contents of the file as a string"},
                   {"StringToFile", "StringToFile(const FileName: AnsiString; S: AnsiString)",
                    "Saves string as a file"},
                   {"CommandLineParameter", "CommandLineParameter(ParameterNumber: Integer)",
                    "Returns command line parameter"},
                   {"ReleaseMemory", "ReleaseMemory",
                    "For memory usage monitoring only, do not use without support advice"},
               });
}

// Adds the whole math category, 53 entries at the indexes 140 to 192. No other builder adds to it.
void addMath(TCatalog &Catalog)
{
    // Tan and ArcTan each have two rows here, at 146 and 191 and at 147 and 159. A lookup by name
    // gives the earlier index, so the description of a later row is reached only by walking the
    // catalog, and a listing of the category shows both names twice.
    addEntries(
        Catalog, zeftMath,
        {
            {"Sqr", "Sqr(X):Float", "Returns the square of X"},
            {"Sqrt", "Sqrt(X):Float", "Returns the square root of X"},
            {"Exp", "Exp(X):Float", "Returns e raised to the power X"},
            {"Ln", "Ln(X):Float", "Returns the natural logarithm of X"},
            {"Sin", "Sin(X):Float", "Returns the sine of the angle X in radians"},
            {"Cos", "Cos(X):Float", "Returns the cosine of the angle X in radians"},
            {"Tan", "Tan(X):Float", "Returns the tangent of the angle X in radians"},
            {"ArcTan", "ArcTan(X):Float", "Returns the arctangent of X in radians"},
            {"PI", "PI:Float", "Returns the number pi, 3.1415926535897932385"},
            {"ArcCos", "ArcCos(X):Float", "Returns the arccosine of X in radians"},
            {"ArcCosh", "ArcCosh(X):Float", "Returns the inverse hyperbolic cosine of X"},
            {"ArcCot", "ArcCot(X):Float", "Returns the arccotangent of X in radians"},
            {"ArcCotH", "ArcCotH(X):Float", "Returns the inverse hyperbolic cotangent of X"},
            {"ArcCsc", "ArcCsc(X):Float", "Returns the arccosecant of X in radians"},
            {"ArcCscH", "ArcCscH(X):Float", "Returns the inverse hyperbolic cosecant of X"},
            {"ArcSec", "ArcSec(X):Float", "Returns the arcsecant of X in radians"},
            {"ArcSecH", "ArcSecH(X):Float", "Returns the inverse hyperbolic secant of X"},
            {"ArcSin", "ArcSin(X):Float", "Returns the arcsine of X in radians"},
            {"ArcSinh", "ArcSinh(X):Float", "Returns the inverse hyperbolic sine of X"},
            {"ArcTan", "ArcTan(X):Float", "Returns the angle between -PI/2 and PI/2 whose tangent is X"},
            {"ArcTanh", "ArcTanh(X):Float", "Returns the inverse hyperbolic tangent of X"},
            {"Cosecant", "Cosecant(X):Float", "Returns the cosecant of the angle X in radians"},
            {"Cosh", "Cosh(X):Float", "Returns the hyperbolic cosine of X"},
            {"Cot", "Cot(X):Float", "Returns the cotangent of the angle X in radians"},
            {"Cotan", "Cotan(X):Float", "Returns the cotangent of the angle X in radians"},
            {"CotH", "CotH(X):Float", "Returns the hyperbolic cotangent of X"},
            {"Csc", "Csc(X):Float", "Returns the cosecant of the angle X in radians"},
            {"CscH", "CscH(X):Float", "Returns the hyperbolic cosecant of X"},
            {"CycleToDeg", "CycleToDeg(Cycles):Float", "Converts full circles to degrees"},
            {"CycleToGrad", "CycleToGrad(Cycles):Float", "Converts full circles to grads"},
            {"CycleToRad", "CycleToRad(Cycles):Float", "Converts full circles to radians"},
            {"DegToCycle", "DegToCycle(Degrees):Float", "Converts degrees to full circles"},
            {"DegToGrad", "DegToGrad(Degrees):Float", "Converts degrees to grads"},
            {"DegToRad", "DegToRad(Degrees):Float", "Converts degrees to radians"},
            {"GradToCycle", "GradToCycle(Grads):Float", "Converts grads to full circles"},
            {"GradToDeg", "GradToDeg(Grads):Float", "Converts grads to degrees"},
            {"GradToRad", "GradToRad(Grads):Float", "Converts grads to radians"},
            {"Hypot", "Hypot(X,Y):Float",
             "Returns the length of the hypotenuse of a right triangle with sides X and Y"},
            {"IntPower", "IntPower(Base,Exponent):Float",
             "Returns Base raised to the integer power Exponent"},
            {"Ldexp", "Ldexp(X,P):Float", "Returns X times 2 raised to the power P"},
            {"LnXP1", "LnXP1(X):Float", "Returns the natural logarithm of 1 + X"},
            {"Log10", "Log10(X):Float", "Returns the logarithm of X to base 10"},
            {"Log2", "Log2(X):Float", "Returns the logarithm of X to base 2"},
            {"LogN", "LogN(Base,X):Float", "Returns the logarithm of X to base Base"},
            {"Power", "Power(Base,Exponent):Float", "Returns Base raised to the power Exponent"},
            {"RadToCycle", "RadToCycle(Radians):Float", "Converts radians to full circles"},
            {"RadToDeg", "RadToDeg(Radians):Float", "Converts radians to degrees"},
            {"RadToGrad", "RadToGrad(Radians):Float", "Converts radians to grads"},
            {"Sec", "Sec(X):Float", "Returns the secant of the angle X in radians"},
            {"SecH", "SecH(X):Float", "Returns the hyperbolic secant of X"},
            {"Sinh", "Sinh(X):Float", "Returns the hyperbolic sine of X"},
            {"Tan", "Tan(X):Float", "Returns Sin(X) / Cos(X), the tangent of the angle X"},
            {"Tanh", "Tanh(X):Float", "Returns the hyperbolic tangent of X"},
        });
}

// The macros a package text may hold, written as they stand.
const char *const variableMacros[] = {"<username>",
                                      "<computername>",
                                      "<datetime>",
                                      "<filename>",
                                      "<tablename>",
                                      "<value>",
                                      "<Package Name>",
                                      "<Current Package Action Name>",
                                      "<Actual Execution Status>",
                                      "<Execution Status>",
                                      "<Main Package Log Name>",
                                      "<Package Item Log Name>",
                                      "<Rejected Records File Name>",
                                      "<LAST EMAIL>",
                                      "<SMTP Log File>",
                                      "<SMTP Email>",
                                      "<SMTP Subject>",
                                      "<SMTP Message>",
                                      "<Check Sql>",
                                      "<Check Sql Value>",
                                      "<Source File>",
                                      "<Source Directory>",
                                      "<Source Database>",
                                      "<Source Server>",
                                      "<Source UserName>",
                                      "<Source Password>",
                                      "<Transformation Processed>",
                                      "<Transformation Errors>",
                                      "<Transformation Rejected>",
                                      "<Transformation Records/Sec>",
                                      "<Transformation Log>",
                                      "<Sql Script>",
                                      "<Sql Log>",
                                      "<Application File Name>",
                                      "<Application Execution Result>",
                                      "<Check File Name>",
                                      "<File To Compare 1>",
                                      "<File To Compare 2>",
                                      "<Zip File>",
                                      "<File To Zip>",
                                      "<Directory To Un Zip>",
                                      "<File Operation Source File>",
                                      "<File Operation Target Dir>",
                                      "<File Operation Directory To Create>",
                                      "<File Operation File To Delete>",
                                      "<File Operation Target File>",
                                      "<File Operation File To Change>",
                                      "<Ftp Remote Dir>",
                                      "<Ftp Files>",
                                      "<Ftp File 1>",
                                      "<Ftp File 2>",
                                      "<Ftp Target Dir>",
                                      "<Ftp Local Dir>",
                                      "<Ftp Log>",
                                      "<POP3 Email>",
                                      "<POP3 Subject>",
                                      "<POP3 Message>",
                                      "<POP3 Directory>",
                                      "<POP3 Log>",
                                      "<Report Export File>",
                                      "<Backup File Name>",
                                      "<Export File>",
                                      "<Disk Space>",
                                      "<Question>",
                                      "<Message>",
                                      "<HTTP Download Url>",
                                      "<HTTP Download File>",
                                      "<Script>"};

// Adds the 68 macros at the indexes 193 to 260. The angle brackets are part of the name, so a
// lookup must include them: "<VALUE>" finds the entry "<value>", while "value" alone finds
// nothing.
void addVariables(TCatalog &Catalog)
{
    // A macro has neither a call pattern nor a description, so both are empty strings. Code that
    // shows a catalog entry must cope with that; this is the one category whose entries have no
    // other text than the name.
    for (const char *macro : variableMacros)
        AddCatalogEntry(Catalog, zeftVariables, QString::fromLatin1(macro), QString(), QString());
}

// Adds 38 entries at the indexes 261 to 298, spread over five categories that earlier builders
// have already used. In a listing by category these entries therefore come after the earlier ones
// of the same kind, not beside them.
void addLibraryFunctions(TCatalog &Catalog)
{
    // AddCharLeft and AddCharRight take a Count that is the length of the finished text, not the
    // number of characters to add: for a text of 3 characters and a Count of 5, as described, two
    // are added. The descriptions of DeleteSpaces, ProperCase and FirstUp show a text before and
    // after instead of a sentence.
    addEntries(
        Catalog, zeftString,
        {
            {"UpperCase", "UpperCase(String):String", "UpperCase returns a string converted to upper case"},
            {"Replace", "Replace(String,OldPattern,NewPattern):String",
             "Replace returns a string with all occurences of OldPattern replaced with NewPattern"},
            {"SubString", "SubString(String,Index,Count):String",
             "Substring returns a part of the string starting from Index and length of count"},
            {"RightString", "RightString(String,Count):String",
             "Returns right part of the string with length of count"},
            {"LeftString", "LeftString(String,Count):String",
             "Returns left part of the string with length of count"},
            {"AddCharLeft", "AddCharLeft(Char,String,Count):String",
             "Adds char to the string making length of resulting string equal to Count"},
            {"AddCharRight", "AddCharRight(Char,String,Count):String",
             "Adds char to the string making length of resulting string equal to Count"},
            {"MakeString", "MakeString(Char,Count):String",
             "Makes string of char with length equal to Count"},
            {"DeleteSpaces", "DeleteSpaces(String):String", "\"two  spaces\"->\"two spaces\""},
            {"ProperCase", "ProperCase(String):String", " \"proper case\"->\"Proper Case\""},
            {"FirstUp", "FirstUp(String):String", " \"proper case\"->\"Proper Case\""},
        });
    // One row still goes through addEntries, so its inner braces are the row and its outer braces
    // the list; both pairs are needed.
    addEntries(Catalog, zeftNumber,
               {{"Sign", "Sign(Float):Integer",
                 "Indicates whether a numeric value is positive, negative, or zero"}});
    // These names take part in a loop because their texts differ in nothing but the name. "Month"
    // becomes the pattern "Month(Date,Format):Integer" with the description
    // "Month('01012003','DDMMYYYY')".
    for (const char *part : {"Year", "Month", "Day", "Hour", "Minute", "Second"}) {
        const QString name = QString::fromLatin1(part);
        // The description is a sample call: its second argument spells out how the first is to be
        // read, here day, month and year without separators.
        AddCatalogEntry(Catalog, zeftDatetime, name, name + QStringLiteral("(Date,Format):Integer"),
                        name + QStringLiteral("('01012003','DDMMYYYY')"));
    }
    // The variants ending in S repeat the six parts with String as the stated result type instead
    // of Integer. They need a loop of their own so that all the integer functions, 273 to 278,
    // come before all the text ones, 279 to 284.
    for (const char *part : {"YearS", "MonthS", "DayS", "HourS", "MinuteS", "SecondS"}) {
        const QString name = QString::fromLatin1(part);
        // Same arguments and the same sample call as for the integer variant; only the name and
        // the result type in the pattern tell the two entries apart.
        AddCatalogEntry(Catalog, zeftDatetime, name, name + QStringLiteral("(Date,Format):String"),
                        name + QStringLiteral("('01012003','DDMMYYYY')"));
    }
    // The first three descriptions also list the accepted ChangeType words, and the lists differ:
    // MONTH_EXACT is given for DateDiffS only. The long texts are written as neighbouring literals
    // that the compiler joins, so a space needed at a break must stand inside one of them, as
    // after "ChangeType in".
    addEntries(
        Catalog, zeftDatetime,
        {
            {"IncDateS", "IncDateS(Date,Format,ChangeType,ChangeBy):String",
             "IncDateS('01012003','DDMMYYYY','YEAR',1) ChangeType in YEAR,MONTH,WEEK,DAY,HOUR,MINUTE,SECOND"},
            {"DateDiffS", "DateDiffS(Date1,Format1,Date2,Format2,ChangeType):Integer",
             "DateDiffS('20030101','YYYYMMDD','20000101','YYYYMMDD','YEAR') ChangeType in "
             "YEAR,MONTH,MONTH_EXACT,WEEK,DAY,HOUR,MINUTE,SECOND"},
            {"DecDateS", "DecDateS(Date,Format,ChangeType,ChangeBy):String",
             "DecDateS('20030101','YYYYMMDD','YEAR',1) ChangeType in YEAR,MONTH,WEEK,DAY,HOUR,MINUTE,SECOND"},
            {"GetSystemDate", "GetSystemDate(Format):String",
             "Returns Current system date/time in format specified"},
            {"DateToEpoch", "DateToEpoch(Date,Format):String", "Converts Date to Epoch(Unix date)"},
            {"EpochToDate", "EpochToDate(Integer):String", "Converts Epoch(Unix date) to Date"},
        });
    // Five more entries for the conversion category, at 291 to 295, which follow the 12 of
    // addConversions whenever that category is listed.
    addEntries(
        Catalog, zeftConversion,
        {
            {"StringToNumber", "StringToNumber(String):Float", "Converts String to Float Value"},
            {"NumberToString", "NumberToString(Float):String", "Converts Float to String"},
            {"StringToInteger", "StringToInteger(String):Integer", "Converts String into Integer Value"},
            {"IntegerToString", "IntegerToString(Integer):String", "Converts Integer into String Value"},
            {"FormatStrToDate", "FormatStrToDate",
             "FormatStrToDate(String,Format):Date ,Converts String into date"},
        });
    // The list of variable names is one text cut into several literals, and one cut falls inside a
    // word: "SYSTEM_" and "DATE," join to "SYSTEM_DATE,". A space or comma added at that break
    // would change the name that readers see.
    addEntries(
        Catalog, zeftMisc,
        {
            {"Iif", "Iif(expr1,expr2,expr3)", "Returns expr2 if expr1 is true otherwise returns expr3"},
            {"GetSystemVariable", "GetSystemVariable('VARIABLENAME'):string",
             "VARIABLENAME=COMPUTERNAME,OSUSERNAME,DBUSERNAME,BLOCKNUMBER,LINENUMBER,RECORDNUMBER,SYSTEM_"
             "DATE,"
             "SOURCE_FILE_NAME,SOURCE_TABLE_NAME,OUTPUT_RECORDNUMBER,SOURCE_FILE_CREATION_DATE"},
            {"GetExcelCellValue", "GetExcelCellValue(FileName,Sheet,Cell)",
             "Returns Cell Value of an Excel file"},
        });
}

// Snippets with their lines ended by CR LF.
void addTemplates(TCatalog &Catalog)
{
    // Here the name is a caption that may contain spaces, and the example is code to insert, not a
    // call pattern. In the case statement the pieces after "else" join without a gap, four spaces
    // and then two, which puts "Result := 5;" six spaces in. The 11 entries take the indexes 299
    // to 309.
    addEntries(
        Catalog, zeftTemplates,
        {
            {"Using Variables", "begin\r\n  Result :=GetVariable('Variable Name')\r\nend;",
             "Simple example using variables"},
            {"Default Template", "begin\r\n Result:=12\r\nend;", "Basic template"},
            {"Variable declaration", "var\r\nMyVariable : integer;", "Variable declaration example"},
            {"Constant declaration", "const\r\nversion='1.23';", "Constant declaration example"},
            {"If statement", "if A < B then\r\nResult := A\r\nelse\r\nResult := B",
             "Use it to run one of two statements, chosen by a condition"},
            {"For loop", "For i:=0 to 10 do", "Use it to repeat a statement for every value of a counter"},
            {"While loop", "while a>b do",
             "Use it to repeat a statement as long as a condition holds, tested before every pass"},
            {"Repeat loop", "repeat until a>b",
             "Use it to repeat statements until a condition holds, tested after every pass"},
            {"Case statement",
             "case A of \r\n    1:\r\n       Result := 1;\r\n    2:\r\n      Result := 3;\r\n    else\r\n    "
             "  "
             "Result := 5;\r\n  end;",
             "Use it to choose one of several statements by the value of an expression"},
            {"Try finally", "try \r\nfinally\r\nend;",
             "Use it for statements that must run even when an error ends the ones before them"},
            {"Try except", "try \r\nexcept\r\nend;",
             "Use it to carry on after an error of the statements it encloses"},
        });
}

// Adds the last eight entries, at the indexes 310 to 317. A row added at the end of this list
// leaves every existing index as it is, which no other builder can offer.
void addProcedures(TCatalog &Catalog)
{
    // The examples end in a semicolon because they are whole statements. Null, True and False are
    // values and not procedures, but they are kept under this category too, so a search by
    // category finds them here.
    addEntries(Catalog, zeftProcedures,
               {
                   {"Break", "Break;", "Leaves the innermost loop"},
                   {"Continue", "Continue;", "Goes on with the next pass of the innermost loop"},
                   {"Exit", "Exit;", "Leaves the script; the result keeps the value it has"},
                   {"Abort", "Abort;", "Stops the script silently"},
                   {"Beep", "Beep;", "Sounds the computer's bell"},
                   {"Null", "Null;", "Null"},
                   {"True", "True;", "True"},
                   {"False", "False;", "False"},
               });
}

// Runs the builders one after the other on a local list and hands over the finished catalog, so no
// reader sees it half filled. The order of the calls is what fixes every entry's index: swapping
// two of them changes what FunctionIndexByName returns for the entries they add and for those
// between them.
TCatalog buildCatalog()
{
    TCatalog catalog;
    // The number of entries the calls below add: 58 + 12 + 38 + 9 + 11 + 12 + 53 + 68 + 38 + 11 +
    // 8 = 318. It only saves the list from growing step by step. When rows are added or removed a
    // stale number does no harm to the result, but keeping it in step avoids a reallocation.
    catalog.reserve(318);
    AddStringFunctions(catalog);
    addConversions(catalog);
    addFileSystem(catalog);
    addNumbers(catalog);
    addDates(catalog);
    addMisc(catalog);
    addMath(catalog);
    addVariables(catalog);
    addLibraryFunctions(catalog);
    addTemplates(catalog);
    addProcedures(catalog);
    return catalog;
}

} // namespace

// Gives access to the one shared catalog. The reference and the indexes into it stay valid until
// the program's static objects are destroyed, because the list is constant once built; callers
// need no copy of their own.
const std::vector<TZelFunction> &FunctionCatalog()
{
    // Built on the first call and not at program start, so a program that never asks for the
    // catalog pays nothing. The language guarantees that of several threads arriving at once one
    // builds it while the others wait, and that a build ended by an exception is tried again on
    // the next call.
    static const TCatalog catalog = buildCatalog();
    return catalog;
}

// Finds an entry by its whole name, letter case ignored, and returns its position in
// FunctionCatalog(), or -1 when there is none. An empty name gives -1, since no entry has an empty
// name. The search is linear and changes the case of each name it passes, so a caller in a tight
// loop should keep the index.
qint32 FunctionIndexByName(const QString &Name)
{
    const QLocale &locale = RegionalSettings().Locale;
    // Both sides of the comparison must go through the same locale's mapping, as some languages
    // map letters such as i differently. The wanted name is converted once, before the loop, since
    // it stays the same for every entry.
    const QString wanted = locale.toUpper(Name);
    const TCatalog &catalog = FunctionCatalog();
    // The first match wins, which settles names that occur twice: "tan" gives 146 and never the
    // second Tan at 191. The narrowing to qint32 loses nothing with a catalog of a few hundred
    // entries.
    for (size_t i = 0; i < catalog.size(); ++i)
        if (locale.toUpper(catalog[i].Name) == wanted)
            return qint32(i);
    // Not a valid index, so callers must test for it before they use the result on the catalog.
    return -1;
}

// Fills List with the names of one category, in catalog order, or with all names for zeftAll. Only
// for zeftAll does a position in List equal the catalog index: for zeftString, UpperCase stands at
// 58 in List but at 261 in the catalog. To get from a listed name to its entry, use
// FunctionIndexByName.
void ListCatalogFunctions(TZelFunctionType FunctionType, QStringList &List)
{
    // Whatever the caller had in List is dropped, so a list can be reused from one category to the
    // next without mixing their names.
    List.clear();
    // No entry carries zeftAll as its own category, so that value has to be tested separately;
    // comparing categories alone would leave the list empty. Repeated names are kept, as with Tan
    // in the math category.
    for (const TZelFunction &entry : FunctionCatalog())
        if (FunctionType == zeftAll || entry.FunctionType == FunctionType)
            List.append(entry.Name);
}

// Gives the heading for a category, or an empty string for a value outside the table, so a number
// converted to the type without a check cannot read past the end.
QString FunctionTypeCaption(TZelFunctionType FunctionType)
{
    // Indexed by the numeric value of the category, so the captions must stand in the order in
    // which the enumeration declares its values. A category added there needs its caption at the
    // same place here; one inserted in the middle without it would give the later categories a
    // wrong heading.
    static const char *const captions[] = {"All Functions",
                                           "String Functions",
                                           "Conversion Functions",
                                           "FileSystem",
                                           "Numeric Functions",
                                           "Date Functions",
                                           "Miscellaneous Functions",
                                           "Math Functions",
                                           "Variables",
                                           "Templates",
                                           "Procedures"};
    const int ordinal = int(FunctionType);
    // Both ends are checked: with 11 captions the ordinals 0 to 10 have one, 10 being
    // "Procedures", while -1 and 11 give the empty string. The table's size is taken from the
    // table itself, so the limit follows when a caption is added, and it is cast to int to keep
    // the comparison signed.
    return ordinal >= 0 && ordinal < int(std::size(captions)) ? QString::fromLatin1(captions[ordinal])
                                                              : QString();
}

} // namespace ferrolin
