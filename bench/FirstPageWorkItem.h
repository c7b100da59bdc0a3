#pragma once
// The `first-page` work item of kwz_bench: the KWZ360 report's preview opened on its first
// page, one establishment (the demo's 01 / 110042490011) from May to December, the screen's
// parameters otherwise open. The client makes the preview as the report screen does (a
// session, whose pass runs the statement, and the preview, which reads the first page's rows
// through its block cache) and paints it once; the bare side runs the same statement, the same
// values bound, limited to the rows the preview reads for its first page (the page's and one
// more, that tells whether it is the last), on the same report connection, reading every value.
// first-page-rows is the client's part without the window: the session and the first page's
// rows read through its cache, none painted, against the same bare side; the difference of the
// two client figures is what making, laying out and painting the preview costs.

#include "data/DataModule.h"

#include <functional>

// One run: returns the milliseconds of the part that counts (the preview's teardown is not).
// Throws Exception with the reason on a failure. It reads through `module`, which outlives it.
std::function<double()> FirstPageWork(TDtmDBGeral& module, bool client, const DatabaseSettings& settings,
                                      bool painted = true);
