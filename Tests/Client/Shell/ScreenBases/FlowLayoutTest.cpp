// The wrapping button row: everything on one row when there is room, further
// rows when not, never a button over another or beyond the row's width.
#include "Shell/KalmoraFlowLayout.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace FlowLayoutTest {

struct TRow
{
    QWidget Form;
    QWidget *Bar = new QWidget(&Form);
    QList<QPushButton *> Buttons;

    TRow()
    {
        auto *column = new QVBoxLayout(&Form);
        auto *flow = new TKalmoraFlowLayout(Bar);
        for (const char *caption : {"Statistics", "Tx Plan", "Billing Rules", "Policy/Claim", "Auth. Providers"}) {
            Buttons << new QPushButton(QString::fromLatin1(caption), Bar);
            flow->addWidget(Buttons.last());
        }
        column->addWidget(Bar);
        auto *below = new QPushButton(QStringLiteral("Below"), &Form);
        column->addWidget(below);
        Buttons << below;
        column->addStretch();
    }

    int Rows() const
    {
        QSet<int> tops;
        for (int i = 0; i < Buttons.size() - 1; ++i)
            tops.insert(Buttons[i]->y());
        return int(tops.size());
    }
};

} // namespace FlowLayoutTest

TEST(FlowLayout, WrapsOntoFurtherRowsWithoutOverlapWhenNarrow)
{
    using FlowLayoutTest::TRow;
    for (const int width : {900, 260, 120}) {
        TRow row;
        row.Form.resize(width, 400);
        row.Form.show();
        QApplication::processEvents();
        EXPECT_EQ(row.Rows() == 1, width >= 900) << width;
        // The row asks only for its widest button.
        EXPECT_LT(row.Form.minimumSizeHint().width(), row.Form.sizeHint().width() / 2) << width;
        for (int i = 0; i < row.Buttons.size(); ++i) {
            const QRect a = row.Buttons[i]->geometry().translated(row.Buttons[i]->parentWidget()->mapTo(&row.Form, QPoint()));
            EXPECT_LE(a.right(), qMax(width, row.Form.width()) - 1) << width << ' ' << i;
            for (int j = i + 1; j < row.Buttons.size(); ++j) {
                const QRect b =
                    row.Buttons[j]->geometry().translated(row.Buttons[j]->parentWidget()->mapTo(&row.Form, QPoint()));
                EXPECT_FALSE(a.intersects(b)) << width << ' ' << i << ' ' << j;
            }
        }
    }
}

// Filled rows lay out a form's columns: side by side sharing the whole width
// while their natural widths fit, one under the other at full width when not,
// each as tall as its content at the width it gets.
TEST(FlowLayout, FilledRowsShareTheWidthOrStackTheColumns)
{
    QWidget form;
    auto *column = new QVBoxLayout(&form);
    auto *host = new QWidget(&form);
    auto *flow = new TKalmoraFlowLayout(host, 10);
    flow->SetFillRows(true);
    QList<QLabel *> columns;
    for (int i = 0; i < 2; ++i) {
        columns << new QLabel(QStringLiteral("A column of words that wraps when narrow, number %1").arg(i), host);
        columns.last()->setWordWrap(true);
        columns.last()->setMinimumWidth(120);
        flow->addWidget(columns.last());
    }
    column->addWidget(host);
    column->addStretch();
    const int natural = columns[0]->sizeHint().width() + columns[1]->sizeHint().width() + 10;
    const struct
    {
        int Width;
        bool SideBySide;
    } cases[] = {{natural + 200, true}, {natural, true}, {natural - 20, false}, {200, false}};
    for (const auto &c : cases) {
        form.resize(c.Width + 2 * column->contentsMargins().left(), 400);
        form.show();
        QApplication::processEvents();
        const QRect a = columns[0]->geometry(), b = columns[1]->geometry();
        EXPECT_FALSE(a.intersects(b)) << c.Width;
        if (c.SideBySide) {
            EXPECT_EQ(a.top(), b.top()) << c.Width;
            EXPECT_EQ(b.right(), host->width() - 1) << c.Width;
        } else {
            EXPECT_GT(b.top(), a.bottom()) << c.Width;
            EXPECT_EQ(a.width(), host->width()) << c.Width;
        }
        for (const QLabel *l : columns)
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << c.Width;
        EXPECT_LE(form.minimumSizeHint().width(), 200 + 2 * column->contentsMargins().left());
    }
}
