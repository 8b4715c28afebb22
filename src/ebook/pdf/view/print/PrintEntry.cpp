// The print module's one entry: Qt Print Support's printer and print dialog
// behind PrintModule::Printing. Everything else of the module stays inside
// it (built with hidden symbols).
#include "ebook/pdf/view/PrintModule.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

class DialogPrinting final : public PrintModule::Printing {
public:
    int interfaceVersion() const override { return PrintModule::kInterfaceVersion; }

    bool askAndPrint(QWidget* parent, const std::function<bool(QPagedPaintDevice& printer)>& paint) override
    {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted && paint(printer);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT PrintModule::Printing* folvanePrint()
{
    static DialogPrinting* printing = new DialogPrinting;   // for the process's life
    return printing;
}
