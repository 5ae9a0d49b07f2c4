// The column kinds that screens put into grids built on the interactive grid:
// text, number, date, drop-down list, check box, image, markup text, tree and
// virtual columns. Each kind picks its cell editor and cell render, says what
// it allows, and turns a cell's stored text into the text it shows.
#pragma once

#include "Grid/OrbelColumns.h"

#include <QStringList>

class QPainter;
class TStrings;

// ---- Text ----------------------------------------------------------------------------------

class TKTextColumn : public TKCustomColumn
{
public:
    explicit TKTextColumn(QObject *AOwner = nullptr);

    void Assign(const TKCustomColumn &Source) override;
    TKColumnStyle ColumnStyle() const override { return {kcsCanEdit, kcsFitToLargest, kcsTextFitHint}; }
    TKColumnContent ContentKind() const override;

    // Shown for an empty cell.
    const QString &EmptyCaption() const { return FEmptyCaption; }
    void SetEmptyCaption(const QString &Value) { FEmptyCaption = Value; }
    const QString &TextBefore() const { return FTextBefore; }
    void SetTextBefore(const QString &Value) { FTextBefore = Value; }
    const QString &TextAfter() const { return FTextAfter; }
    void SetTextAfter(const QString &Value) { FTextAfter = Value; }
    // Line breaks are shown as spaces.
    bool StripLineFeed() const { return FStripLineFeed; }
    void SetStripLineFeed(bool Value) { FStripLineFeed = Value; }

    int GetCellBestFit(QPainter &ACanvas, const QString &Value) override;
    QString GetDisplayText(int ARow, const QString &Value) override;

protected:
    TKCustomEdit *CreateCellEditor() override;
    TKColumnRender *CreateColumnRender() override;

private:
    QString FEmptyCaption;
    QString FTextBefore;
    QString FTextAfter;
    bool FStripLineFeed = true;
};

// ---- Number --------------------------------------------------------------------------------

class TKNumberColumn : public TKCustomColumn
{
public:
    explicit TKNumberColumn(QObject *AOwner = nullptr);

    void Assign(const TKCustomColumn &Source) override;
    TKColumnContent ContentKind() const override { return TKColumnContent::Amount; }
    TKColumnStyle ColumnStyle() const override { return {kcsCanEdit, kcsTextFitHint}; }

    bool AllowNegative() const { return FAllowNegative; }
    void SetAllowNegative(bool Value) { FAllowNegative = Value; }
    // 0 shows whole numbers, anything else decimals.
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }
    const QString &EmptyCaption() const { return FEmptyCaption; }
    void SetEmptyCaption(const QString &Value);
    // A number format pattern ("#,0.00").
    const QString &FormatMask() const { return FFormatMask; }
    void SetFormatMask(const QString &Value);
    const QString &TextBefore() const { return FTextBefore; }
    void SetTextBefore(const QString &Value);
    const QString &TextAfter() const { return FTextAfter; }
    void SetTextAfter(const QString &Value);
    bool HideWhenZero() const { return FHideWhenZero; }
    void SetHideWhenZero(bool Value);

    QString GetDisplayText(int ARow, const QString &Value) override;
    QString GetHintText(int ARow, const QString &Value) override;
    void BeginEditing() override;

protected:
    TKCustomEdit *CreateCellEditor() override;
    TKColumnRender *CreateColumnRender() override;

private:
    QString FormatValue(const QString &Value, bool WithAffixes) const;

    bool FAllowNegative = false;
    int FPrecision = 2;
    QString FEmptyCaption;
    QString FFormatMask;
    QString FTextBefore;
    QString FTextAfter;
    bool FHideWhenZero = false;
};

// ---- Date ----------------------------------------------------------------------------------

class TKDateColumn : public TKTextColumn
{
public:
    explicit TKDateColumn(QObject *AOwner = nullptr);
    TKColumnContent ContentKind() const override { return TKColumnContent::Key; }

    // A date-time pattern ("dd.MM.yyyy"); empty: the locale's short date.
    const QString &DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &Value);
    bool HideWhenEmpty() const { return FHideWhenEmpty; }
    void SetHideWhenEmpty(bool Value);
    // The date column's own caption for a zero date.
    const QString &DateEmptyCaption() const { return FDateEmptyCaption; }
    void SetDateEmptyCaption(const QString &Value);

    QString GetDisplayText(int ARow, const QString &Value) override;
    QString GetHintText(int ARow, const QString &Value) override;

    // A cell text read as a date-time (ISO, the locale's short form or a day
    // number); false when it does not convert. A zero date reads as invalid
    // in Value but true.
    static bool ReadDateTime(const QString &Text, QDateTime &Value);

protected:
    TKColumnHandler *CreateColumnHandler() override;
    TKCustomEdit *CreateCellEditor() override;
    TKColumnRender *CreateColumnRender() override;

private:
    QString ConvertDate(const QString &Value) const;

    QString FDisplayFormat;
    bool FHideWhenEmpty = false;
    QString FDateEmptyCaption;
};

// ---- Drop-down list ------------------------------------------------------------------------

enum class TKComboColumnStyle { kbsDropdown, kbsDropdownList, kbsText };

using TKColumnListSourceEvent = std::function<void(QObject *Sender, TStrings *AListSource)>;
using TKColumnDrawListItemEvent = std::function<void(QObject *Sender, QPainter &ACanvas, int Index, bool Selected,
                                                     QRect &ARect, int &ImageIndex, bool &Handled)>;
using TKColumnItemHintEvent = std::function<void(QObject *Sender, int Index, QString &AHint)>;
using TKColumnMeasureDropdownWidthEvent =
    std::function<void(QObject *Sender, int AWidth1, int AWidth2, int &AWidth)>;

// The drop-down list settings and list events shared by the cell-grid and the
// data-aware drop-down columns; each column refreshes its own way on a new
// display mode.
class TKColumnDropDownList
{
public:
    TKDisplayMode DisplayMode() const { return FDisplayMode; }
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value) { FImages = Value; }
    TColor DropdownColor = clWhite;
    int DropDownCount = 8;
    int DropDownWidth = 0;

    TKColumnListSourceEvent OnListSource;
    TKColumnDrawListItemEvent OnDrawListItem;
    TKColumnItemHintEvent OnItemHint;
    TKColumnMeasureDropdownWidthEvent OnMeasureDropdownWidth;

protected:
    TKDisplayMode FDisplayMode = kdmTextOnly;
    QList<QImage> FImages;
};

class TKComboBoxColumn : public TKTextColumn, public TKColumnDropDownList
{
public:
    explicit TKComboBoxColumn(QObject *AOwner = nullptr);

    void Assign(const TKCustomColumn &Source) override;

    // Lines of the shown text, "=" and the stored value.
    const QStringList &Items() const { return FItems; }
    void SetItems(const QStringList &Value) { FItems = Value; }
    TKComboColumnStyle Style() const { return FStyle; }
    void SetStyle(TKComboColumnStyle Value) { FStyle = Value; }
    void SetDisplayMode(TKDisplayMode Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value) { FItemHeight = Value; }
    bool ParseHTMLTags() const { return FParseHTMLTags; }
    void SetParseHTMLTags(bool Value) { FParseHTMLTags = Value; }
    TColor DropDownHighlightColor = clHighlight;
    TColor DropDownBorderColor = clHighlight;
    int ColumnWidth = 0;

    QString GetDisplayText(int ARow, const QString &Value) override;
    QString GetHintText(int ARow, const QString &Value) override;
    void BeginEditing() override;
    void ChangeScale(int M, int D) override;

    // The shown text of the item whose value is Value; empty when none.
    QString LookupText(const QString &Value) const;

protected:
    TKColumnHandler *CreateColumnHandler() override;
    TKCustomEdit *CreateCellEditor() override;
    TKColumnRender *CreateColumnRender() override;

private:
    QStringList FItems;
    TKComboColumnStyle FStyle = TKComboColumnStyle::kbsDropdown;
    int FImageIndex = -1;
    int FItemHeight = 16;
    bool FParseHTMLTags = false;
};

// ---- Check box -----------------------------------------------------------------------------

using TKColumnCheckVisibilityEvent = std::function<void(QObject *Sender, int ARow, bool &Allow)>;

// How a check-box cell is drawn, shared by the cell-grid and the data-aware
// check-box columns.
class TKCheckBoxLook
{
public:
    int CheckBoxSize = 13;
    TColor BoxColor = clWhite;
    TColor BorderColor = clBtnShadow;
    // Images of the unchecked and the checked state when Images is set.
    int ImageIndex = -1;
    int CheckImageIndex = -1;
    const QList<QImage> &Images() const { return FImages; }
    bool ScaleImages = true;
    TKColumnCheckVisibilityEvent OnCheckVisibility;

protected:
    QList<QImage> FImages;
};

class TKCheckBoxColumn : public TKCustomColumn, public TKCheckBoxLook
{
public:
    explicit TKCheckBoxColumn(QObject *AOwner = nullptr);

    TKColumnStyle ColumnStyle() const override { return {kcsCanEdit, kcsTextFitHint}; }

    void SetImages(const QList<QImage> &Value);
    bool CheckVisibility(int ARow);

protected:
    TKColumnHandler *CreateColumnHandler() override;
    TKColumnRender *CreateColumnRender() override;
};

// ---- Image ---------------------------------------------------------------------------------

using TKColumnDrawImageEvent = std::function<void(QObject *Sender, int ACol, int ARow, QPainter &ACanvas,
                                                  const QRect &ARect, const QList<QImage> &AImages, int &AIndex,
                                                  bool &AEnabled)>;

class TKImageColumn : public TKCustomColumn
{
public:
    explicit TKImageColumn(QObject *AOwner = nullptr);

    void Assign(const TKCustomColumn &Source) override;

    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value);
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    bool Transparent = true;
    TKColumnDrawImageEvent OnDrawImage;

    void DoDrawImage(int ACol, int ARow, QPainter &ACanvas, const QRect &ARect, const QList<QImage> &AImages,
                     int &AIndex, bool &AEnabled);

protected:
    TKColumnRender *CreateColumnRender() override;

private:
    QList<QImage> FImages;
    bool FScaleImages = true;
};

// ---- Markup text ---------------------------------------------------------------------------

using TKColumnHTMLFontColorEvent =
    std::function<void(QObject *Sender, QPainter &ACanvas, int ARow, const QRect &ARect, QString &AColor)>;

class TKHTMLColumn : public TKCustomColumn
{
public:
    explicit TKHTMLColumn(QObject *AOwner = nullptr);

    // Markup wrapped around every cell text.
    const QString &TagBefore() const { return FTagBefore; }
    void SetTagBefore(const QString &Value);
    const QString &TagAfter() const { return FTagAfter; }
    void SetTagAfter(const QString &Value);
    TKColumnHTMLFontColorEvent OnHTMLFontColor;

protected:
    TKColumnRender *CreateColumnRender() override;

private:
    QString FTagBefore;
    QString FTagAfter;
};

// ---- Tree ----------------------------------------------------------------------------------

class TKTreeColumn : public TKCustomColumn
{
public:
    explicit TKTreeColumn(QObject *AOwner = nullptr);

    TKColumnStyle ColumnStyle() const override { return {kcsClickable, kcsDisableSorting}; }

    int ExpandImageIndex() const { return FExpandImageIndex; }
    void SetExpandImageIndex(int Value);
    int CollaspeImageIndex() const { return FCollaspeImageIndex; }
    void SetCollaspeImageIndex(int Value);
    const QList<QImage> &Images() const { return FImages; }
    void SetImages(const QList<QImage> &Value) { FImages = Value; }
    bool ScaleImages() const { return FScaleImages; }
    void SetScaleImages(bool Value);
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool Value);
    bool UseTheme = false;
    TKColumnCheckVisibilityEvent OnBeforeExpand;
    TKColumnCheckVisibilityEvent OnCheckVisibility;

    bool AllowExpand(int ARow);
    // Whether the expand box is drawn.
    bool CheckVisibility(int AChildCount, int ARow);
    QRect GetTreeBoxRect(const QRect &ARect, int ALevel) const;

protected:
    TKColumnHandler *CreateColumnHandler() override;
    TKColumnRender *CreateColumnRender() override;

private:
    int FExpandImageIndex = -1;
    int FCollaspeImageIndex = -1;
    QList<QImage> FImages;
    bool FScaleImages = true;
    bool FShowLines = false;
};

// ---- Virtual -------------------------------------------------------------------------------

using TKColumnGetTextEvent = std::function<void(QObject *Sender, int ACol, int ARow, QString &Value)>;
using TKColumnSetTextEvent = std::function<void(QObject *Sender, int ACol, int ARow, const QString &Value)>;

// Cells hold nothing; their text is asked of the events.
class TKVirtualColumn : public TKCustomColumn
{
public:
    explicit TKVirtualColumn(QObject *AOwner = nullptr);

    void Assign(const TKCustomColumn &Source) override;

    QString TextBefore;
    QString TextAfter;
    bool AutoExecute = false;
    TKColumnGetTextEvent OnGetText;
    TKColumnSetTextEvent OnSetText;

    virtual void DoGetText(int ACol, int ARow, QString &Value);
    virtual void DoSetText(int ACol, int ARow, const QString &Value);

protected:
    TKCustomEdit *CreateCellEditor() override;
    TKColumnRender *CreateColumnRender() override;
};

class TKVirtualColumnRender : public TKColumnRender
{
public:
    using TKColumnRender::TKColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};

// The text a number cell shows, shared by the cell-grid and the data-aware
// number columns: the value read as a float (the workstation's form first,
// then plain) or as a whole number, with the mask and the affixes; the empty
// caption for an empty value or a hidden zero; unreadable text shows empty.
QString FormatNumberCellText(const QString &Value, bool AsFloat, const QString &FormatMask, bool HideWhenZero,
                             const QString &EmptyCaption, const QString &Before, const QString &After);
