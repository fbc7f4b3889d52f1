/*
 * Builds a source editor on QsciScintilla whose tool bar, context menu and shortcut keys all work
 * on the one editor. The constructor makes an action for each command and keeps it in FCommands;
 * the clipboard, undo and search items of the menu trigger those same actions. Typing reaches
 * CharAdded, which notes the line for a later trim of its trailing blanks and may start the timer
 * that leads to ShowCompletion; a chosen entry then replaces the word before the caret.
 * LoadFromFile leaves the encoding it found in FEncoding and SaveToFile writes by it, so the two
 * depend on each other across calls.
 */
#include "ui/TextEditorFrameUn.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "ui/ZelEditorSearch.h"
#include "ui/ZelImages.h"
#include "ui/ZelPrinting.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelSqlLexer.h"
#include "ui/ZelTBU.h"
#include "ui/ZelTheme.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdint>
#include <utility>

namespace ferrolin {

namespace {

// A token of the completion list ends at any of these.
const QString TokenEnds = QStringLiteral("()[]. ");

// "\image{N}text" as the editor's list shows it: "text?N".
QString ListEntry(const QString &Item)
{
    static const QLatin1String mark("\\image{");
    if (!Item.startsWith(mark))
        return Item;
    const qsizetype close = Item.indexOf(QLatin1Char('}'));
    // A mark without its closing brace is no mark, and the item is shown as it stands.
    if (close < 0)
        return Item;
    // With "\image{3}EMP" the brace is at 8: the text from 9 is "EMP", the one character from 7 is
    // "3", and the entry becomes "EMP?3".
    return Item.mid(close + 1) + QLatin1Char('?') + Item.mid(mark.size(), close - mark.size());
}

// The text an item shows, without its picture mark.
QString ItemText(const QString &Item)
{
    if (!Item.startsWith(QLatin1String("\\image{")))
        return Item;
    // Without a closing brace indexOf gives -1, so mid(0) returns the whole item, just as
    // ListEntry does.
    return Item.mid(Item.indexOf(QLatin1Char('}')) + 1);
}

} // namespace

// The order of the steps matters: the editor exists before the actions that connect to it, the
// actions before the menu items that trigger them, and the editor has its font before SetLexer
// copies that font to the highlighter.
TTextEditorFrame::TTextEditorFrame(QWidget *Parent)
    : QWidget(Parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    adp = new QWidget(this);
    adp->setProperty(ToolBarDockProperty, true);
    auto *dock = new QVBoxLayout(adp);
    dock->setContentsMargins(0, 0, 0, 0);
    tb = new QToolBar(adp);
    tb->setIconSize(QSize(16, 16));
    dock->addWidget(tb);
    layout->addWidget(adp);

    smEditor = new QsciScintilla(this);
    // TrimTrailingBlanks counts its positions in UTF-8 bytes and relies on this setting.
    smEditor->setUtf8(true);
    smEditor->setMarginType(0, QsciScintilla::NumberMargin);
    smEditor->setMarginWidth(0, QStringLiteral("00000"));
    smEditor->setAutoIndent(true);
    smEditor->setTabIndents(true);
    smEditor->setBackspaceUnindents(true);
    smEditor->setIndentationsUseTabs(false);
    smEditor->setEdgeColumn(500);
    smEditor->setEdgeMode(QsciScintilla::EdgeLine);
    // The caret may go past the end of a line (typing there fills the gap with blanks), and the
    // blanks that typing leaves at the end of a line are trimmed when the caret leaves it. Text
    // put in by a host or read from a file keeps its blanks.
    smEditor->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                            (unsigned long)(QsciScintillaBase::SCVS_RECTANGULARSELECTION |
                                            QsciScintillaBase::SCVS_USERACCESSIBLE));
    // FTypedLine is reset to -1 before the trim runs, so a caret signal raised by the trim's own
    // edit finds no line left to handle.
    connect(smEditor, &QsciScintilla::cursorPositionChanged, this, [this](int Line, int) {
        if (FTypedLine >= 0 && FTypedLine != Line)
            TrimTrailingBlanks(std::exchange(FTypedLine, -1));
    });
    // Only a change of content resets the horizontal scroll; reacting to scrolling as well would
    // pull the view back whenever the user moved it sideways.
    connect(smEditor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int Updated) {
        if (Updated & QsciScintillaBase::SC_UPDATE_CONTENT)
            ShowLineStart();
    });
    smEditor->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    smEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pictures are registered under their image numbers, the N that ListEntry puts after the
    // "?".
    for (int image : {imgKeyword, imgTable, imgFunction})
        smEditor->registerImage(image, ZelImages().Image(image).pixmap(16, 16));
    layout->addWidget(smEditor, 1);

    AddButton(ecOpen, QStringLiteral("Open"), QStringLiteral("Open File"), imgOpen);
    AddButton(ecSave, QStringLiteral("Save"), QStringLiteral("Save File"), imgSave);
    tbFileSeparator = tb->addSeparator();
    AddButton(ecPrint, QStringLiteral("Print"), QStringLiteral("Print File"), imgPrint);
    AddButton(ecPreview, QStringLiteral("Preview"), QStringLiteral("Print Preview"), imgPrintPreview);
    tb->addSeparator();
    AddButton(ecCut, QStringLiteral("Cut"), QStringLiteral("Cut"), imgCut);
    AddButton(ecCopy, QStringLiteral("Copy"), QStringLiteral("Copy"), imgCopy);
    AddButton(ecPaste, QStringLiteral("Paste"), QStringLiteral("Paste"), imgPaste);
    AddButton(ecUndo, QStringLiteral("Undo"), QStringLiteral("Undo"), imgUndo);
    AddButton(ecRedo, QStringLiteral("Redo"), QStringLiteral("Redo"), imgRedo);
    AddButton(ecClear, QStringLiteral("Clear"), QStringLiteral("Clear"), imgClear);
    QAction *autoComplete = AddButton(ecAutoComplete, QStringLiteral("Auto Compl..."),
                                      QStringLiteral("Enable Auto Complete"), imgKeyword);
    autoComplete->setCheckable(true);
    // The button starts hidden and unchecked, yet it holds the on/off state of completion:
    // SetAutoComplete, CharAdded and Ctrl+Space all go by its check mark.
    autoComplete->setVisible(false);
    tb->addSeparator();
    AddButton(ecSearch, QStringLiteral("Search"), QStringLiteral("Search"), imgSearch);
    AddButton(ecRepeat, QStringLiteral("Repeat"), QStringLiteral("Repeat Search"), imgSearchNext);
    AddButton(ecPrevious, QStringLiteral("Previous"), QStringLiteral("Find Previous"), imgSearchPrevious);
    AddButton(ecReplace, QStringLiteral("Replace"), QStringLiteral("Replace"), imgReplace);
    tb->addSeparator();
    AddButton(ecRun, QStringLiteral("Run"), QStringLiteral("Run Script"), imgRun);
    AddButton(ecSQL, QStringLiteral("SQL"), QStringLiteral("SQL Builder"), imgSqlBuilder);
    AddButton(ecCalc, QString(), QString(), imgCalculation);
    AddButton(ecStop, QStringLiteral("Stop"), QStringLiteral("Stop on Error"), imgStopOnError);
    AddButton(ecShowLog, QStringLiteral("Show Log"), QStringLiteral("Show Log"), imgLog);
    AddButton(ecEmail, QStringLiteral("Email"), QStringLiteral("Email"), imgEmail);
    AddButton(ecEdit, QStringLiteral("Edit"), QStringLiteral("Edit"), imgEdit);
    // Checkable has to come before checked, since an action that is not checkable ignores
    // setChecked.
    FCommands[ecStop]->setCheckable(true);
    FCommands[ecStop]->setChecked(true);
    FCommands[ecShowLog]->setCheckable(true);
    FCommands[ecShowLog]->setChecked(true);
    for (TCommand hidden : {ecRun, ecSQL, ecCalc, ecStop, ecShowLog, ecEmail, ecEdit})
        FCommands[hidden]->setVisible(false);

    connect(FCommands[ecOpen], &QAction::triggered, this, &TTextEditorFrame::OpenClick);
    connect(FCommands[ecSave], &QAction::triggered, this, &TTextEditorFrame::SaveClick);
    // Shared by the tool bar and the context menu. The caption is looked up at each print, so it
    // follows a tab that was renamed or a frame that was moved.
    const auto print = [this] { ZelPrinting().PrintSynEdit(*smEditor, PageCaption()); };
    const auto preview = [this] { ZelPrinting().PreviewSynEdit(*smEditor, PageCaption()); };
    connect(FCommands[ecPrint], &QAction::triggered, this, print);
    connect(FCommands[ecPreview], &QAction::triggered, this, preview);
    connect(FCommands[ecCut], &QAction::triggered, smEditor, &QsciScintilla::cut);
    connect(FCommands[ecCopy], &QAction::triggered, smEditor, &QsciScintilla::copy);
    connect(FCommands[ecPaste], &QAction::triggered, smEditor, &QsciScintilla::paste);
    connect(FCommands[ecUndo], &QAction::triggered, smEditor, &QsciScintilla::undo);
    connect(FCommands[ecRedo], &QAction::triggered, smEditor, &QsciScintilla::redo);
    connect(FCommands[ecClear], &QAction::triggered, this, &TTextEditorFrame::Clear);
    connect(FCommands[ecAutoComplete], &QAction::toggled, this, &TTextEditorFrame::AutoCompleteToggled);
    connect(FCommands[ecSearch], &QAction::triggered, this,
            [this] { ShowEditorSearchDialog(false, *smEditor); });
    connect(FCommands[ecRepeat], &QAction::triggered, this,
            [this] { RunEditorSearch(false, false, *smEditor); });
    connect(FCommands[ecPrevious], &QAction::triggered, this,
            [this] { RunEditorSearch(false, true, *smEditor); });
    connect(FCommands[ecReplace], &QAction::triggered, this,
            [this] { ShowEditorSearchDialog(true, *smEditor); });
    connect(FCommands[ecRun], &QAction::triggered, this, &TTextEditorFrame::RunClicked);

    // The context menu; its clipboard and undo keys are the editor's own, the search keys the frame's.
    pmSe = new QMenu(this);
    pmSe->addAction(QStringLiteral("Open"), this, &TTextEditorFrame::OpenClick);
    pmSe->addAction(QStringLiteral("Save As"), this, &TTextEditorFrame::SaveClick);
    pmSe->addSeparator();
    pmSe->addAction(QStringLiteral("Print"), this, print);
    pmSe->addAction(QStringLiteral("Print Preview"), this, preview);
    pmSe->addSeparator();
    // The menu item triggers the tool bar's action instead of repeating its work, so whatever a
    // host connects to that action also runs from the menu. A disabled button action makes the
    // item do nothing.
    const auto item = [this](const char *Caption, QAction *Button, const QKeySequence &Keys) {
        QAction *action = pmSe->addAction(QString::fromLatin1(Caption), Button, &QAction::trigger);
        action->setShortcut(Keys);
        return action;
    };
    item("Cut", FCommands[ecCut], QKeySequence(Qt::CTRL | Qt::Key_X));
    item("Copy", FCommands[ecCopy], QKeySequence(Qt::CTRL | Qt::Key_C));
    item("Paste", FCommands[ecPaste], QKeySequence(Qt::CTRL | Qt::Key_V));
    item("Undo", FCommands[ecUndo], QKeySequence(Qt::CTRL | Qt::Key_Z));
    item("Redo", FCommands[ecRedo], QKeySequence(Qt::CTRL | Qt::Key_Y));
    pmSe->addSeparator();
    for (QAction *action : {item("Search", FCommands[ecSearch], QKeySequence(Qt::CTRL | Qt::Key_F)),
                            item("Repeat Search", FCommands[ecRepeat], QKeySequence(Qt::Key_F3)),
                            item("Replace", FCommands[ecReplace], QKeySequence(Qt::CTRL | Qt::Key_R))}) {
        // With this context the keys work while the focus is inside this frame, so two frames in
        // one window do not compete for Ctrl+F. The actions must also belong to the frame itself,
        // because a popup menu that is closed does not provide that scope.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    connect(smEditor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { pmSe->popup(smEditor->mapToGlobal(At)); });

    // Completion: Ctrl+Space, or a trigger character typed while it is switched on.
    auto *complete = new QAction(this);
    complete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    complete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(complete);
    // The check is made here because ShowCompletion itself does not look at the switch and shows
    // the list to any caller.
    connect(complete, &QAction::triggered, this, [this] {
        if (FCommands[ecAutoComplete]->isChecked())
            ShowCompletion();
    });
    // Single shot with a pause of 300 ms: each further trigger character starts the wait again, so
    // fast typing brings up one list at the end rather than one per character.
    FCompletionTimer = new QTimer(this);
    FCompletionTimer->setSingleShot(true);
    FCompletionTimer->setInterval(300);
    connect(FCompletionTimer, &QTimer::timeout, this, &TTextEditorFrame::ShowCompletion);
    connect(smEditor, &QsciScintilla::SCN_CHARADDED, this, &TTextEditorFrame::CharAdded);
    connect(smEditor, &QsciScintilla::userListActivated, this, &TTextEditorFrame::UserListActivated);

    // SQL is shown highlighted unless the host sets another highlighter (or none).
    SetLexer(new TZelSqlLexer(this));
    SetUseLargeIcons(LargeToolBarIcons);
}

// The child widgets, the menu, the timer and the highlighter have the frame as parent or ancestor,
// and Qt deletes them with it.
TTextEditorFrame::~TTextEditorFrame() = default;

// Removes the blanks and tabs at the end of one line, leaving its line break. The line may have
// gone since it was noted, so a number outside the text is ignored, as is a read-only editor.
void TTextEditorFrame::TrimTrailingBlanks(int Line)
{
    if (Line < 0 || Line >= smEditor->lines() || smEditor->isReadOnly())
        return;
    QString text = smEditor->text(Line);
    // The line's text includes its break. For "ab  " plus a line feed, end stops at 4 and kept at
    // 2, so the two blanks between them are what goes.
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == QLatin1Char('\n') || text[end - 1] == QLatin1Char('\r')))
        --end;
    qsizetype kept = end;
    while (kept > 0 && (text[kept - 1] == QLatin1Char(' ') || text[kept - 1] == QLatin1Char('\t')))
        --kept;
    // Without this return every visit to a line with nothing to trim would still send an edit to
    // the editor.
    if (kept == end)
        return;
    // The blanks go as one undoable step; the caret, on another line, keeps its place.
    const long lineStart =
        smEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, (unsigned long)Line);
    // Scintilla positions are bytes while QString counts UTF-16 units, hence the conversion: a
    // line starting with "é" has its second character at byte 2, not 1.
    const long from = lineStart + long(text.left(kept).toUtf8().size());
    const long to = lineStart + long(text.left(end).toUtf8().size());
    // The target range is separate from the selection, so the replacement leaves what the user has
    // selected alone.
    smEditor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, (unsigned long)from, to);
    smEditor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, std::uintptr_t(0), "");
}

// Appends to the tool bar, so the order of the calls is the order of the buttons, while the place
// in FCommands comes from the enum alone.
QAction *TTextEditorFrame::AddButton(TCommand Which, const QString &Caption, const QString &Hint, int Image)
{
    QAction *action = tb->addAction(ZelImages().Image(Image), Caption);
    action->setToolTip(Hint);
    FCommands[Which] = action;
    return action;
}

// ecCount is the size of the array and not a command, so the assertion rejects it along with other
// values out of range.
QAction *TTextEditorFrame::Command(TCommand Which) const
{
    FERROLIN_ASSERT(Which >= 0 && Which < ecCount && FCommands[Which], "every command has its button");
    return FCommands[Which];
}

void TTextEditorFrame::SetToolBarVisible(bool Visible)
{
    adp->setVisible(Visible);
}

void TTextEditorFrame::AddToolBarWidget(QWidget *Widget)
{
    tb->addWidget(Widget);
}

void TTextEditorFrame::HideFileSeparator()
{
    tbFileSeparator->setVisible(false);
}

void TTextEditorFrame::SetAutoComplete(bool On)
{
    // The toggled signal comes only when the state changes; switching off this way also runs
    // AutoCompleteToggled, which closes an open list.
    FCommands[ecAutoComplete]->setChecked(On);
}

QStringList TTextEditorFrame::Lines() const
{
    QString text = smEditor->text();
    // The two-character break is tried first, otherwise "\r\n" would count as two breaks and add
    // an empty line. "a\nb\n" splits into "a", "b" and "", and the last one is dropped; an empty
    // text gives an empty list.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A text that ends with a line break has no further line.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

void TTextEditorFrame::SetLines(const QStringList &Value)
{
    // Each line gets its own break, the last one too, so Lines returns the same list: a single
    // empty line becomes "\n" and reads back as one line, while an empty list becomes an empty
    // text.
    SetText(Value.isEmpty() ? QString() : Value.join(QStringLiteral("\n")) + QLatin1Char('\n'));
}

QString TTextEditorFrame::Text() const
{
    return smEditor->text();
}

void TTextEditorFrame::SetText(const QString &Value)
{
    smEditor->setText(Value);
}

// Works out where the caret would stand with the view scrolled fully left and, if it fits there,
// sets the scroll to 0. After that the offset is 0, so a repeated call returns at once.
void TTextEditorFrame::ShowLineStart()
{
    const long offset = smEditor->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET);
    if (offset <= 0)
        return;
    long textStart = 0;
    // Text begins to the right of the margins, so their widths are summed over margins 0 to 4 and
    // taken off both the caret's place and the view's width.
    for (unsigned long margin = 0; margin < 5; ++margin)
        textStart += smEditor->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, margin);
    const long caret = smEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    // The point is relative to the scrolled view; adding the offset gives the place in the
    // unscrolled line. At x 60 with offset 400 and margins of 50, the caret is 410 pixels into its
    // line; a viewport 600 wide has 550 for text, so the line fits.
    const long caretX =
        smEditor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, caret) + offset - textStart;
    // Room for a character or two after the caret.
    const long room =
        smEditor->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_DEFAULT, "MM");
    if (caretX + room < smEditor->viewport()->width() - textStart)
        smEditor->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0ul);
}

void TTextEditorFrame::Clear()
{
    smEditor->clear();
}

// Takes over the given highlighter and deletes the one before it, so a pointer from an earlier
// Lexer call is no longer valid afterwards.
void TTextEditorFrame::SetLexer(QsciLexer *Lexer)
{
    // Setting the current highlighter again must stop here, or it would be deleted below while
    // still in use.
    if (Lexer == FLexer)
        return;
    QsciLexer *old = FLexer;
    FLexer = Lexer;
    if (FLexer) {
        FLexer->setParent(this);
        FLexer->setDefaultFont(smEditor->font());
        FLexer->setFont(smEditor->font());
    }
    // The editor is switched over first and the old highlighter deleted after, so the editor never
    // holds a deleted one.
    smEditor->setLexer(FLexer);
    delete old;
}

void TTextEditorFrame::SetUseLargeIcons(bool Value)
{
    FUseLargeIcons = Value;
    SizeToolBar(*tb, Value);
}

// Climbs from the frame through its parents. A QTabWidget keeps its pages in an inner stacked
// widget, so the tab widget is the page's grandparent and not its parent.
QString TTextEditorFrame::PageCaption() const
{
    // The nearest tab page that holds the frame.
    for (const QWidget *page = this; page->parentWidget(); page = page->parentWidget())
        if (auto *tabs = qobject_cast<const QTabWidget *>(page->parentWidget()->parentWidget())) {
            const int index = tabs->indexOf(const_cast<QWidget *>(page));
            // A widget two levels below the tab widget need not be a page; the climb then goes on.
            // The "&" that marks a tab's shortcut letter is removed, so "&Script" gives "Script".
            if (index >= 0)
                return tabs->tabText(index).remove(QLatin1Char('&'));
        }
    return QString();
}

void TTextEditorFrame::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    if (FUseLargeIcons)
        SizeToolBar(*tb, true);
    else
        CompactToolBars(this);
}

// The first bytes decide the encoding, which is kept for SaveToFile. A file that cannot be opened
// throws before the text or the encoding is touched.
void TTextEditorFrame::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EZelError(QStringLiteral("Cannot open file %1: %2").arg(FileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    FEncodingBom = true;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        FEncoding = QStringConverter::Utf8;
        SetText(QString::fromUtf8(bytes.mid(3)));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The mark gives the byte order and is then cut off: FF FE 41 00 is little-endian, and the
        // remaining 41 00 decodes to "A".
        FEncoding = bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
        QStringDecoder decode(*FEncoding);
        SetText(decode(bytes.mid(2)));
    } else {
        // The encoding of a file loaded earlier must not carry over, or this 8-bit text would be
        // saved in it.
        FEncoding.reset();
        FEncodingBom = false;
        SetText(AnsiToString(bytes));
    }
}

// A remembered encoding goes first; without one the text is tried as 8-bit, and only a text that
// does not fit becomes UTF-8.
void TTextEditorFrame::SaveToFile(const QString &FileName)
{
    const QString text = Text();
    QByteArray bytes;
    if (FEncoding) {
        QStringEncoder encode(*FEncoding, QStringConverter::Flag::WriteBom);
        bytes = encode(text);
    } else if (!TryStringToAnsi(text, bytes)) {
        // 8-bit text would turn what the code page lacks into "?": such a text is kept whole.
        QStringEncoder encode(QStringConverter::Utf8, QStringConverter::Flag::WriteBom);
        bytes = encode(text);
    }
    // QSaveFile writes to a temporary file and replaces the target in commit. If opening, writing
    // or committing fails, the exception leaves the existing file as it was.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit())
        throw EZelError(QStringLiteral("Cannot write file %1: %2").arg(FileName, file.errorString()));
}

void TTextEditorFrame::OpenClick()
{
    const QString name = Prompts().OpenFileName(
        FileFilter.isEmpty() ? QStringLiteral("All Files|*.*") : FileFilter, QString());
    // An empty name means the dialog was cancelled, and the text stays as it is.
    if (name.isEmpty())
        return;
    ShowingErrors([&] { LoadFromFile(name); });
}

void TTextEditorFrame::SaveClick()
{
    const QString name = Prompts().SaveFileName(
        FileFilter.isEmpty() ? QStringLiteral("All Files|*.*") : FileFilter, DefaultExtension);
    if (name.isEmpty())
        return;
    // SaveToFile reports failure by throwing; this runs from a signal, where an exception must not
    // pass into Qt's event loop.
    ShowingErrors([&] { SaveToFile(name); });
}

// Switching off also stops a pending timer, otherwise a list could still appear up to 300 ms
// later.
void TTextEditorFrame::AutoCompleteToggled(bool On)
{
    if (!On) {
        FCompletionTimer->stop();
        smEditor->cancelList();
    }
}

void TTextEditorFrame::CharAdded(int Character)
{
    int column = 0;
    // The line is noted before the completion check, so trimming works with completion off as
    // well.
    smEditor->getCursorPosition(&FTypedLine, &column);
    // A QChar holds one UTF-16 unit, so a code above 0xFFFF cannot be made into one.
    if (!FCommands[ecAutoComplete]->isChecked() || Character <= 0 || Character > 0xFFFF)
        return;
    // The typed character is put in lower case first, so a letter in TriggerChars matches only if
    // it is stored in lower case.
    if (scp.TriggerChars.contains(QChar(Character).toLower()))
        FCompletionTimer->start();
}

// Returns the token that ends at the caret and, if Start is given, the column where it begins.
// With the caret after "SELECT emp.na" the scan stops at the point in column 10, giving Start 11
// and "na"; right after a point or blank the word is empty.
QString TTextEditorFrame::WordBeforeCaret(int *Start) const
{
    int line = 0;
    int index = 0;
    smEditor->getCursorPosition(&line, &index);
    const QString text = smEditor->text(line).left(index);
    qsizetype from = text.size();
    while (from > 0 && !TokenEnds.contains(text.at(from - 1)))
        --from;
    if (Start)
        *Start = int(from);
    return text.mid(from);
}

// Filters the host's items by the word before the caret, ignoring case; an empty word lets every
// item with an insert text through. FShownItems and FShownInserts are refilled in step, so one
// index serves both in UserListActivated.
void TTextEditorFrame::ShowCompletion()
{
    const QString word = WordBeforeCaret(nullptr);
    QStringList entries;
    FShownItems.clear();
    FShownInserts.clear();
    // The two lists are read in pairs, up to the end of the shorter one.
    for (qsizetype i = 0; i < scp.ItemList.size() && i < scp.InsertList.size(); ++i) {
        if (scp.InsertList.at(i).isEmpty())
            continue;
        // The comparison leaves out the picture mark, or no typed word would match an item that
        // has one.
        if (!word.isEmpty() && !ItemText(scp.ItemList.at(i)).startsWith(word, Qt::CaseInsensitive))
            continue;
        entries.append(ListEntry(scp.ItemList.at(i)));
        FShownItems.append(ItemText(scp.ItemList.at(i)));
        FShownInserts.append(scp.InsertList.at(i));
    }
    // The editor needs a list number above 0; this frame has a single list, so UserListActivated
    // ignores the number.
    if (!entries.isEmpty())
        smEditor->showUserList(1, entries);
}

// Finds the chosen text among the shown items and puts in its paired insert text, which may differ
// from what the list displayed. If two items show the same text, the first one's insert is used.
void TTextEditorFrame::UserListActivated(int, const QString &Item)
{
    qsizetype found = -1;
    for (qsizetype i = 0; i < FShownItems.size(); ++i)
        if (FShownItems.at(i) == Item) {
            found = i;
            break;
        }
    if (found < 0)
        return;
    int start = 0;
    int line = 0;
    int index = 0;
    // The word is measured again at this moment, so characters typed while the list was open are
    // replaced too.
    WordBeforeCaret(&start);
    smEditor->getCursorPosition(&line, &index);
    // Selecting from the start of the word to the caret makes the insert replace the typed part;
    // with an empty word the selection is empty and the text is just inserted.
    smEditor->setSelection(line, start, line, index);
    smEditor->replaceSelectedText(FShownInserts.at(found));
}

} // namespace ferrolin
