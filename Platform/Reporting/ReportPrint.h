// Printing prepared pages through QPrinter.
#pragma once

#include <QString>

#include <vector>

class QPrinter;
class QWidget;
class TKPreparedPages;

enum class TKPrintMode { Default, SplitBigPages, JoinSmallPages, Scale };
enum class TKPrintPages { All, Odd, Even };

struct TKPrintOptions
{
    QString PrinterName;                  // empty or "Default": the system's default printer
    int Copies = 1;
    bool Collate = false;
    QString PageNumbers;                  // "1,3,5-12"; empty: all
    TKPrintPages PrintPages = TKPrintPages::All;
    bool Reverse = false;
    int Duplex = 0;                       // 0 printer default, 1 long side, 2 short side, 3 simplex
    QString PageSize = QStringLiteral("Default"); // paper by name
    int Bin = -1;                         // printer bin number; -1: the pages' own bins
    QString BinName;                      // CUPS InputSlot, when the printer names its trays
    TKPrintMode Mode = TKPrintMode::Default;
    bool ShowDialog = false;
    QString OutputFileName;               // print to a PDF file instead of a printer
};

// The report pages (0-based) in the order they go to the printer: the
// ranges, then odd/even, reverse, and copies collated or not.
std::vector<int> ReportPrintSequence(int PageCount, const TKPrintOptions &Options);

// False when nothing was printed (cancelled dialog, no page, printer error).
bool PrintReport(const TKPreparedPages &Pages, const TKPrintOptions &Options, QWidget *DialogParent = nullptr);
bool PrintReport(const TKPreparedPages &Pages, QPrinter &Printer, const TKPrintOptions &Options);
