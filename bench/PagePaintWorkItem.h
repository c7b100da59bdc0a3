#pragma once
// The `page-paint` work item of kwz_bench: the preview's first page painted once on a widget
// of the size the offscreen client gives its page (786 x 563, the whole page in view), the rows
// read before the clock starts. The client paints it as the preview's page does, with a layout
// made anew for each run (a new preview has shaped no text yet); the bare side is a plain
// QWidget that draws the same strings with QPainter::drawText, each where and in the font the
// page puts it: the text items that the page hands a device that takes strings (as a PDF
// writer does), recorded once. The bare figure is what any Qt window pays to show these ~600
// strings on the raster engine; the two differ by what the page does beyond drawing them.

#include "data/DataModule.h"

#include <functional>

std::function<double()> PagePaintWork(TDtmDBGeral& module, bool client, const DatabaseSettings& settings);
