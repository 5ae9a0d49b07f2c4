/*
 * Works out a form's drawing scale from its horizontal dots per inch: 144 gives 1.5, a null form
 * 1.0.
 */
#include "Shell/KalmoraScale.h"

#include <QWidget>

double KalmoraScale::FormScale(const QWidget *AForm)
{
    return Seams::Call(
        ScaleSeam,
        [](const QWidget *AWidget) {
            const int dpi = AWidget ? AWidget->logicalDpiX() : 0;
            return dpi > 0 ? dpi / 96.0 : 1.0;
        },
        AForm);
}
