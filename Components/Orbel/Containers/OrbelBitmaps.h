// The library's own small bitmaps, drawn on first use: the splitter grips and
// the roll buttons of the task pane (three states each). Each has a fuchsia
// background in its bottom-left pixel, the transparent colour of bitmaps.
#pragma once

#include <QImage>
#include <QString>

// "SPLITHANDLE", "VERTSPLITHANDLE", "ORBEL_EXPAND0".."ORBEL_EXPAND2",
// "ORBEL_COLLAPSE0".."ORBEL_COLLAPSE2"; a null image for other names.
QImage OrbelBitmap(const QString &Name);
