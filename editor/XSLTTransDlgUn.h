#pragma once

// The XSLT test dialog: an XSLT text, a test document, and "Transform XML", which applies the one to
// the other with the program's hardened transform and shows the result on a page of its own. The
// reader dialog opens it to edit the XSLT of an XML source.

#include "editor/CalculationPropUn.h"

namespace ferrolin {

class TXSLTTransDlgFrm : public TCalculationPropFrm
{
    Q_OBJECT

public:
    explicit TXSLTTransDlgFrm(QWidget *Parent = nullptr);

    // The XSLT text (page "XSLT") and the test document (page "XML").
    QString Xslt() const;
    void SetXslt(const QString &Value);
    QString TestXml() const;
    void SetTestXml(const QString &Value);
    // The "Xml Editor" of a reader's XML source: the XSLT on its page, the source file (when there
    // is one) as the test document, no properties or parameters pages.
    void ShowForSource(const QString &Xslt, const QString &SourceFile);

    // "Transform XML": runs when the button is clicked, never when it only receives the focus.
    void RunBtnClick() override;

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;
    void PCChange() override;

private:
    QWidget *tsXml = nullptr;
    QWidget *tsResult = nullptr;
    TTextEditorFrame *seTestFrm = nullptr;
    TTextEditorFrame *seResultFrm = nullptr;

    // The test document is remembered only when the dialog is used on its own, with its first page.
    bool KeepsTestDocument() const;
    bool FShown = false;
};

} // namespace ferrolin
