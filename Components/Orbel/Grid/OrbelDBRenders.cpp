#include "Grid/OrbelDBRenders.h"

#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelDBColumns.h"

#include <QPainter>

void TKDBTextColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *)
{
    DrawText(ACanvas, ARow, ARect, AText);
}

void TKDBCheckBoxColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText,
                                     QObject *)
{
    auto *C = dynamic_cast<TKDBCheckBoxColumn *>(FColumn);
    if (!C || !C->CheckVisibility(ARow))
        return;
    const int Size = qMin(C->CheckBoxSize, qMin(ARect.width(), ARect.height()) - 2);
    if (Size <= 0)
        return;
    const QRect Box(ARect.center().x() - Size / 2, ARect.center().y() - Size / 2, Size, Size);
    ACanvas.save();
    ACanvas.fillRect(Box, Qt::white);
    ACanvas.setBrush(Qt::NoBrush);
    ACanvas.setPen(QColor(128, 128, 128));
    ACanvas.drawRect(Box.adjusted(0, 0, -1, -1));
    TKCustomGridControl *G = C->Grid();
    const bool Checked = G ? AText.compare(G->TrueString, Qt::CaseInsensitive) == 0 || AText == QLatin1String("True")
                           : AText == QLatin1String("True");
    if (Checked) {
        const QImage &Mark = TKCheckBoxColumnRender::CheckMark();
        ACanvas.drawImage(Box.center().x() - Mark.width() / 2, Box.center().y() - Mark.height() / 2, Mark);
    }
    ACanvas.restore();
}
