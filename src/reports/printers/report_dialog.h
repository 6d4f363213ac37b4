// A REPORT keeps printer settings of its own, which PRINTERDIALOG then shows in place of the process printer's.
#pragma once

#include <optional>

class ReportPrinterDialog {
public:
    // The print (0) or print-setup (1) dialog over the report's settings; pops the title. 1 when confirmed, nothing
    // when the report is not open.
    virtual std::optional<int> ShowPrinterDialog(int mode, bool titleAbsent) = 0;

protected:
    ~ReportPrinterDialog() = default;
};
