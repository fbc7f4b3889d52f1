#include "ui/ZelOfferedCompletion.h"

#include "foundation/ZelAssert.h"

#include <QComboBox>
#include <QCompleter>

namespace ferrolin {

void OfferCompletions(QComboBox &Box)
{
    FERROLIN_ASSERT(Box.isEditable(), "only a box the user types into completes");
    auto *completer = new QCompleter(Box.model(), &Box);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    // The box also takes an entry that equals the typed text when it is left; a case-sensitive
    // completer makes that the entry spelt exactly as typed.
    completer->setCaseSensitivity(Qt::CaseSensitive);
    Box.setCompleter(completer);
}

} // namespace ferrolin
