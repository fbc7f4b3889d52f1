// The key-word lists of the SQL highlighter per dialect, of the calculation language and of Python,
// and the completion lists built from them.

#include "ui/ZelKeywords.h"

#include "ui/ZelImages.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerpython.h>

namespace ferrolin {

namespace {

// One text of entries in lower case, without blanks around the commas, as the callers split it
// just there; a blank would become part of an entry.
const char StandardKeywords[] =
    "absolute,action,add,all,alter,and,any,as,asc,authorization,avg,begin,between,by,cascade,case,cast,"
    "check,close,coalesce,collate,column,commit,constraint,count,create,cross,current,cursor,declare,"
    "default,delete,desc,distinct,drop,else,end,escape,except,exec,execute,exists,fetch,for,foreign,from,"
    "full,grant,group,having,in,index,inner,insert,intersect,into,is,join,key,left,like,max,min,not,null,"
    "nullif,of,on,open,or,order,outer,primary,procedure,references,revoke,right,rollback,schema,select,"
    "set,some,sum,table,then,to,transaction,trigger,union,unique,update,values,view,when,where,with";
const char OracleKeywords[] = "connect,minus,nocopy,prior,rownum,start,sysdate";
const char OracleFunctions[] =
    "decode,instr,lpad,ltrim,nvl,nvl2,rpad,rtrim,substr,to_char,to_date,to_number,trunc";
const char OracleTypes[] = "blob,char,clob,date,long,nchar,number,nvarchar2,raw,timestamp,varchar2";
const char OraclePlSql[] = "elsif,exception,function,if,loop,package,pragma,raise,return,type,while";
const char OracleSqlPlus[] = "accept,define,describe,host,prompt,spool,undefine,whenever";
const char OracleExceptions[] =
    "dup_val_on_index,invalid_cursor,no_data_found,others,too_many_rows,zero_divide";
const char SqlServerKeywords[] = "go,identity,nocount,print,raiserror,top,tran,while";
const char SqlServerFunctions[] =
    "charindex,convert,datediff,dateadd,getdate,isnull,len,newid,replace,substring";
const char SqlServerTypes[] =
    "bigint,bit,datetime,decimal,float,image,int,money,nchar,ntext,numeric,nvarchar,"
    "smalldatetime,smallint,text,tinyint,uniqueidentifier,varbinary,varchar";
const char InterbaseKeywords[] = "computed,containing,generator,rows,skip,starting";
const char InterbaseFunctions[] = "gen_id,substring,upper";
const char InterbaseTypes[] = "blob,char,date,double,float,integer,numeric,smallint,timestamp,varchar";
const char MySqlKeywords[] = "auto_increment,engine,ignore,limit,replace,show,straight_join";
const char MySqlFunctions[] = "concat,date_format,ifnull,length,now,str_to_date,substring";
const char MySqlTypes[] =
    "bigint,blob,datetime,decimal,double,enum,int,longtext,mediumint,text,tinyint,varchar";
const char MySqlPlSql[] = "declare,elseif,handler,if,iterate,leave,loop,repeat,signal,while";
const char PostgresKeywords[] = "analyze,ilike,limit,offset,returning,similar,vacuum";
const char PostgresFunctions[] =
    "array_agg,coalesce,date_trunc,length,now,string_agg,substring,to_char,to_timestamp";
const char PostgresExceptions[] =
    "division_by_zero,foreign_key_violation,not_null_violation,unique_violation";

// The first list holds the standard words and the dialect's own, the second its functions. The
// third is the data types, except for PostgreSQL, where it is exceptions; callers that pick lists
// by number depend on this. The standard dialect has the first list only.
QStringList SqlKeywordLists(TSqlDialect Dialect)
{
    const auto l = [](const char *Text) { return QString::fromLatin1(Text); };
    const QString standard = l(StandardKeywords);
    switch (Dialect) {
    case sdOracle:
        return {standard + QLatin1Char(',') + l(OracleKeywords),
                l(OracleFunctions),
                l(OracleTypes),
                l(OraclePlSql),
                l(OracleSqlPlus),
                l(OracleExceptions)};
    case sdSqlServer2000:
        return {standard + QLatin1Char(',') + l(SqlServerKeywords), l(SqlServerFunctions), l(SqlServerTypes)};
    case sdInterbase6:
        return {standard + QLatin1Char(',') + l(InterbaseKeywords), l(InterbaseFunctions), l(InterbaseTypes)};
    case sdMySql:
        return {standard + QLatin1Char(',') + l(MySqlKeywords), l(MySqlFunctions), l(MySqlTypes),
                l(MySqlPlSql)};
    case sdPostgreSql:
        return {standard + QLatin1Char(',') + l(PostgresKeywords), l(PostgresFunctions),
                l(PostgresExceptions)};
    case sdStandard:
        break;
    }
    return {standard};
}

// The text with a picture mark in front of it and of every entry after a ",".
QString WithImage(const QString &Text, int Image)
{
    // With "a,b" and 203 the result is "\image{203}a,\image{203}b"; an empty text still gives one
    // mark.
    const QString mark = QStringLiteral("\\image{%1}").arg(Image);
    return mark + QString(Text).replace(QLatin1Char(','), QLatin1Char(',') + mark);
}

QString SpaceListToCommas(const char *Words)
{
    // simplified() trims and folds runs of white space to one blank, so no empty entries arise
    // between the commas.
    return QString::fromLatin1(Words).simplified().replace(QLatin1Char(' '), QLatin1Char(','));
}

QString PascalKeywords()
{
    // The lexer is needed only to read its words: the text is built once, and the lexer is gone
    // afterwards.
    static const QString words = [] {
        QsciLexerPascal lexer;
        return SpaceListToCommas(lexer.keywords(1));
    }();
    return words;
}

QString PythonKeywords()
{
    static const QString words = [] {
        QsciLexerPython lexer;
        return SpaceListToCommas(lexer.keywords(1));
    }();
    return words;
}

// Letters open the list in lower case only.
const QString TriggerChars = QStringLiteral(".,=qwertyuiopasdfghjklzxcvbnm");

} // namespace

TZelKeywords::TZelKeywords()
{
    // Even without a catalogue this fills the general key words, with Pascal's alone.
    SetFunctionCatalog({});
}

TZelKeywords &ZelKeywords()
{
    static TZelKeywords keywords;
    return keywords;
}

// Only stores the dialect: the word texts are built anew at each request, so those handed out
// earlier keep the old dialect.
void TZelKeywords::SetSQLDialect(const TReaderConnection &Connection)
{
    FSqlDialect = DbDialectOf(Connection.ConnectionType).Highlighting;
}

QString TZelKeywords::GetSQLKeywords() const
{
    // No window fills the table-name list: the text ends with an empty entry.
    return SqlKeywordLists(FSqlDialect).join(QLatin1Char(',')) + QLatin1Char(',');
}

QString TZelKeywords::GetSQLKeywordsWithImages() const
{
    const QString words = SqlKeywordLists(FSqlDialect).join(QLatin1Char(','));
    // The lone table mark matches the empty last entry of GetSQLKeywords, so that both texts split
    // into the same number of entries.
    return WithImage(words, imgKeyword) + QLatin1Char(',') + WithImage(QString(), imgTable);
}

// Joins the first list and, for the four dialects whose third list is data types, that list too,
// with blanks instead of commas. PostgreSQL is left out because its third list is exceptions, the
// standard dialect because it has none.
QString TZelKeywords::SqlHighlighterKeywords() const
{
    const QStringList lists = SqlKeywordLists(FSqlDialect);
    QStringList words = lists.constFirst().split(QLatin1Char(','));
    // Data types are shown as key words too.
    if (FSqlDialect == sdOracle || FSqlDialect == sdSqlServer2000 || FSqlDialect == sdInterbase6 ||
        FSqlDialect == sdMySql)
        words += lists.at(2).split(QLatin1Char(','));
    return words.join(QLatin1Char(' '));
}

// Empty for the standard dialect, which has no second list.
QString TZelKeywords::SqlHighlighterFunctions() const
{
    const QStringList lists = SqlKeywordLists(FSqlDialect);
    return lists.size() > 1 ? QString(lists.at(1)).replace(QLatin1Char(','), QLatin1Char(' ')) : QString();
}

void TZelKeywords::AssignKeywords(TCompletionProposal &Scp) const
{
    Scp.TriggerChars = TriggerChars;
    Scp.InsertList = GetSQLKeywords().split(QLatin1Char(','));
    Scp.ItemList = GetSQLKeywordsWithImages().remove(QLatin1Char('"')).split(QLatin1Char(','));
}

// Fills both lists with the Pascal words first and the catalogue's functions after them, in step:
// every name added to InsertList has its item added to ItemList in the same pass.
void TZelKeywords::AssignPascalKeywords(TCompletionProposal &Scp)
{
    // Only the trigger characters of this call last; both lists are replaced below.
    AssignKeywords(Scp);
    // Brings the general key words back to Pascal and the catalogue, which AssignPythonKeywords
    // may have replaced.
    SetFunctionCatalog(FCatalog);
    const QString keywords = PascalKeywords();
    Scp.InsertList = keywords.split(QLatin1Char(','));
    Scp.ItemList = WithImage(keywords, imgKeyword).split(QLatin1Char(','));
    for (const TZelFunction &entry : FCatalog) {
        Scp.InsertList.append(entry.Name);
        QString item = QStringLiteral("\\image{%1}").arg(imgFunction) + entry.Name;
        if (!entry.Description.isEmpty())
            item += QStringLiteral(" => ") + entry.Description;
        // Added after the split, so a comma in a description does not cut the item in two.
        Scp.ItemList.append(item);
    }
}

// Besides filling the proposal it makes Python's words the general key words of this shared
// object, until SetFunctionCatalog or AssignPascalKeywords sets them back.
void TZelKeywords::AssignPythonKeywords(TCompletionProposal &Scp)
{
    AssignKeywords(Scp);
    const QString keywords = PythonKeywords();
    FGeneralKeywords = keywords.split(QLatin1Char(','));
    Scp.InsertList = keywords.split(QLatin1Char(','));
    Scp.ItemList = WithImage(keywords, imgKeyword).split(QLatin1Char(','));
}

// Builds the general key words from scratch, so repeated calls add no duplicates of earlier names.
void TZelKeywords::SetFunctionCatalog(const std::vector<TZelFunction> &Catalog)
{
    // AssignPascalKeywords hands in FCatalog itself; then there is nothing to copy.
    if (&Catalog != &FCatalog)
        FCatalog = Catalog;
    FGeneralKeywords = PascalKeywords().split(QLatin1Char(','));
    for (const TZelFunction &entry : FCatalog)
        FGeneralKeywords.append(entry.Name);
}

} // namespace ferrolin
