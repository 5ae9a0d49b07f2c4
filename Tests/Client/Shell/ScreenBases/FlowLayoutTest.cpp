// The wrapping button row: everything on one row when there is room, further
// rows when not, never a button over another or beyond the row's width.
#include "Shell/KalmoraFlowLayout.h"

#include <QApplication>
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
