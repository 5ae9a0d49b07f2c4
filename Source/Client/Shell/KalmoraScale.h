// How much larger than at 96 dots per inch a form draws: pixel sizes the
// designs keep at 96 dots per inch are multiplied by it for the screen and
// divided by it again when stored.
#pragma once

#include "Seams.h"

class QWidget;

namespace KalmoraScale {
// A test shows a form at another scale than the offscreen screen's.
constexpr TSeam<double(const QWidget *AForm)> ScaleSeam{"Shell.ScaleFactor"};

// The form's logical dots per inch over 96 (1 when unknown), or what the seam answers.
double FormScale(const QWidget *AForm);
} // namespace KalmoraScale
