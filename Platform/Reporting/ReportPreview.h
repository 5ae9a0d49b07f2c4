// The preview window: prepared pages on screen with zoom, page navigation,
// thumbnails and the outline; print, page setup and the PDF, XLS and XLSX
// exports, whose handlers a screen can replace. Not editable.
#pragma once

#include "ReportPrint.h"

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QTreeWidget;
class TKPreparedPages;
struct TKPreparedPage;
class TKReport;
class TKReportPageView;

class TKReportPreview : public QWidget
{
    Q_OBJECT
public:
    explicit TKReportPreview(QWidget *Parent = nullptr);
    ~TKReportPreview() override;

    // The report whose prepared pages are shown (page setup prepares it again).
    void SetReport(TKReport *Report);
    TKReport *Report() const { return FReport; }
    // Pages without a report (no page setup).
    void SetPages(const TKPreparedPages *Pages);
    // Call after the pages changed.
    void Refresh();

    int PageCount() const;
    // The page in view (null without pages).
    const TKPreparedPage *ShownPage() const;
    int CurrentPage() const { return FCurrent; } // 0-based
    QString CurrentPageNumber() const;           // "1"-based text, as the page edit shows
    void SetCurrentPage(int Index);
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();

    double Zoom() const { return FZoom; } // 1 = actual size
    void SetZoom(double Zoom);
    void ZoomIn();
    void ZoomOut();
    void ZoomPageWidth();

    QLineEdit *PageEdit() const { return FPageEdit; }
    QListWidget *Thumbnails() const { return FThumbnails; }
    QTreeWidget *Outline() const { return FOutline; }
    QWidget *PageView() const;

    // Export and print entries; a screen may put its own handler in place.
    std::function<void()> OnExportPDF, OnExportXLS, OnExportXLSX, OnPrint, OnPageSetup;
    void ExportPDF();
    void ExportXLS();
    void ExportXLSX();
    void Print();
    void PageSetup();
    TKPrintOptions &PrintOptions() { return FPrintOptions; }

signals:
    void CurrentPageChanged(int Index);

private:
    TKReport *FReport = nullptr;
    const TKPreparedPages *FPages = nullptr;
    int FCurrent = 0;
    double FZoom = 1.0;
    TKPrintOptions FPrintOptions;
    QLineEdit *FPageEdit = nullptr;
    QLabel *FPageCountLabel = nullptr;
    QListWidget *FThumbnails = nullptr;
    QTreeWidget *FOutline = nullptr;
    QScrollArea *FScroll = nullptr;
    TKReportPageView *FView = nullptr;
    int FNextThumbnail = 0;

    void BuildThumbnails();
    void RenderSomeThumbnails();
    void BuildOutline();
    void UpdateView();
    // An export: the hook the owner set, else the pages written by AWrite to
    // the file the user names (Filter, with Suffix added when left out).
    void ExportFile(const std::function<void()> &AHook, const QString &Filter, const QString &Suffix,
                    const std::function<void(const QString &)> &AWrite);
};
