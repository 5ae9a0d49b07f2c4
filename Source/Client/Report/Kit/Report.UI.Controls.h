// Small builders the report options screens share: a caption bound to its
// input, a captioned group of check boxes or radio buttons, one a line, the
// report's date range, and the Email button (a control is named with Named
// of Shell/KalmoraFormText.h).
#pragma once

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraFormText.h"

#include <QAbstractButton>
#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>

#include <initializer_list>

namespace KalmoraReportControls {

// A box or button that counts: ticked while the user can change it.
inline bool Ticked(const QAbstractButton *AButton)
{
    return AButton->isEnabled() && AButton->isChecked();
}

// A control the screen shows: neither it nor a group holding it is hidden,
// whichever page is in front (a page behind another hides nothing of its own).
inline bool ShownOnItsPage(const QWidget *AControl)
{
    for (const QWidget *w = AControl; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const TKCustomPage *>(w) || qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return true;
        if (w->isHidden())
            return false;
    }
    return true;
}

// A caption bound to its input.
inline QLabel *CaptionFor(QWidget *AInput, const QString &ACaption)
{
    return KalmoraCaptionFor(AInput, ACaption);
}

// One line of a button group: the field it fills, its name and its caption.
template <class TButton>
struct TButtonRow
{
    TButton **Field;
    const char *Name, *Caption;
};

// Buttons added one a line to a column that holds other controls too.
template <class TButton>
void AddButtons(QVBoxLayout *ARows, std::initializer_list<TButtonRow<TButton>> AButtons)
{
    for (const TButtonRow<TButton> &row : AButtons) {
        *row.Field = Named(new TButton(QLatin1String(row.Caption)), row.Name);
        ARows->addWidget(*row.Field);
    }
}

template <class TButton>
QGroupBox *ButtonGroup(const QString &ACaption, std::initializer_list<TButtonRow<TButton>> ARows)
{
    auto *group = new QGroupBox(ACaption);
    AddButtons(new QVBoxLayout(group), ARows);
    return group;
}

// The " Report Type " group: details and summary (chosen), summary only, then
// any further buttons, one a line.
inline QGroupBox *DetailsOrSummaryGroup(QRadioButton **ADetails, QRadioButton **ASummary,
                                        std::initializer_list<TButtonRow<QRadioButton>> AMore = {})
{
    QGroupBox *group =
        ButtonGroup<QRadioButton>(QStringLiteral("Report Type "),
                                  {{ADetails, "rbxShowDetailsAndSummary", " Show details and summary"},
                                   {ASummary, "rbxShowSummaryOnly", " Show summary only"}});
    AddButtons(static_cast<QVBoxLayout *>(group->layout()), AMore);
    (*ADetails)->setChecked(true);
    return group;
}

// Two inputs of a span on one line, each after its bound caption.
inline QHBoxLayout *SpanLine(QWidget *AFrom, const QString &AFromCaption, QWidget *ATo, const QString &AToCaption)
{
    auto *line = new QHBoxLayout;
    line->addWidget(CaptionFor(AFrom, AFromCaption));
    line->addWidget(AFrom);
    line->addWidget(CaptionFor(ATo, AToCaption));
    line->addWidget(ATo);
    return line;
}

// The report's period: a group (" Report Date Range " unless named) whose
// first line holds "edtStartDate" after AFromCaption and "edtEndDate" after
// ATo, then the radio buttons given, one a line.
inline QGroupBox *DateRangeGroup(TKCalendarEdit **AStart, TKCalendarEdit **AEnd, const QString &AFromCaption,
                                 std::initializer_list<TButtonRow<QRadioButton>> AButtons = {},
                                 const QString &ACaption = QStringLiteral("Report Date Range "),
                                 const QString &ATo = QStringLiteral("to"))
{
    auto *group = new QGroupBox(ACaption);
    auto *rows = new QVBoxLayout(group);
    *AStart = Named(new TKCalendarEdit(group), "edtStartDate");
    *AEnd = Named(new TKCalendarEdit(group), "edtEndDate");
    rows->addLayout(SpanLine(*AStart, AFromCaption, *AEnd, ATo));
    AddButtons<QRadioButton>(rows, AButtons);
    return group;
}

// A captioned group of lists, one a row beside its bound caption; AExtra
// (a check box, say) takes the row under the list whose field is AUnder.
inline QGroupBox *ListGroup(const QString &ACaption, std::initializer_list<TButtonRow<TKComboBox>> ALists,
                            TKComboBox **AUnder = nullptr, QWidget *AExtra = nullptr)
{
    auto *group = new QGroupBox(ACaption);
    auto *grid = new QGridLayout(group);
    int row = 0;
    for (const TButtonRow<TKComboBox> &list : ALists) {
        *list.Field = Named(new TKComboBox(group), list.Name);
        grid->addWidget(CaptionFor(*list.Field, QLatin1String(list.Caption)), row, 0);
        grid->addWidget(*list.Field, row++, 1);
        if (AExtra && list.Field == AUnder)
            grid->addWidget(AExtra, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    return group;
}

// The groups of an options page top down in one column, or in two of equal
// width when ARight has any.
inline void AddColumns(QWidget *APage, std::initializer_list<QWidget *> ALeft,
                       std::initializer_list<QWidget *> ARight = {})
{
    auto column = [](std::initializer_list<QWidget *> AGroups) {
        auto *rows = new QVBoxLayout;
        for (QWidget *group : AGroups)
            rows->addWidget(group);
        rows->addStretch(1);
        return rows;
    };
    if (ARight.size() == 0) {
        APage->setLayout(column(ALeft));
    } else {
        auto *columns = new QHBoxLayout(APage);
        columns->addLayout(column(ALeft), 1);
        columns->addLayout(column(ARight), 1);
    }
}

// The options screen's "General" page, first and shown: its groups top down
// in one column, or in two when ARight has any.
inline TKCustomPage *AddGeneralPage(TKPageControl *APages, std::initializer_list<QWidget *> ALeft,
                                    std::initializer_list<QWidget *> ARight = {})
{
    TKCustomPage *page = Named(APages->AddPage(false), "tshGeneral");
    page->SetCaption(QStringLiteral("General"));
    page->SetPageIndex(0);
    AddColumns(page, ALeft, ARight);
    APages->SetActivePageIndex(0);
    return page;
}

// The IDs of a context's comma list, trimmed, empty parts left out.
inline QStringList ContextIDs(const QString &AText)
{
    QStringList ids = AText.split(u',', Qt::SkipEmptyParts);
    for (QString &id : ids)
        id = id.trimmed();
    return ids;
}

// The "Email" button beside Print, following its action's enabled and
// visible state; the action starts visible and disabled.
inline QPushButton *AddEmailButton(QWidget *AForm, QPushButton *APrint, QAction *AEmail)
{
    auto *button = Named(new QPushButton(AEmail->text(), AForm), "btnEmail");
    for (QObject *child : AForm->layout()->children())
        if (auto *row = qobject_cast<QHBoxLayout *>(child); row && row->indexOf(APrint) >= 0)
            row->insertWidget(row->indexOf(APrint) + 1, button);
    QObject::connect(AEmail, &QAction::changed, button, [button, AEmail] {
        button->setEnabled(AEmail->isEnabled());
        button->setVisible(AEmail->isVisible());
    });
    QObject::connect(button, &QPushButton::clicked, AEmail, &QAction::trigger);
    AEmail->setVisible(true);
    AEmail->setEnabled(false);
    return button;
}

} // namespace KalmoraReportControls
