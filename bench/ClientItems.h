#pragma once
// kwz_bench's items timed through the real client (bench/run.sh): kwz-client started on the
// database on the offscreen platform with a scenario written for the item, the times of its
// marks (--step-times) the figures, and the client's peak memory the kernel's account of the
// ended process. Each scenario does one round first that is not counted (the module loaded,
// the fonts read), then RUNS rounds, in one client.
//   tab-check     Tab out of a customer field holding the last customer's number: the check,
//                 the name shown, the field's display mask, the focus moved on, painted; the
//                 bare side is Tab out of a date field in the same rounds, which asks the
//                 database nothing: the screen's own floor.
//   dialog-end    the customer lookup list opened and End pressed in it: the list read to its
//                 end and its last rows painted; the peak memory is the whole dialog's (Qt,
//                 the view, the model, the query). The bare side is list-end's: Qt's driver
//                 reading the list's statement to its end.
//   preview-first-page  Visualizar on the filled screen (establishment 01 / 110042490011, May
//                 to December): the screen's checks, the report's pass and the preview's first
//                 page painted, over the documents. The bare side is first-page's.

#include <QString>

#include <string>

struct ClientFacts {
    QString lastNumber;  // the last customer's number, as a clerk types it
    QString lastName;    // and the name the check shows for it
};

struct ClientFigures {
    double ms = 0;  // median of the rounds
    double peakMiB = 0;
};

bool IsClientItem(const std::string& item);
// The work item whose bare side is this item's bare side: itself when it has its own.
std::string BareSideOf(const std::string& item);
// The item's figures: its client side, or (tab-check) its bare side, from the client's marks.
ClientFigures RunClientItem(const std::string& item, bool client, const std::string& database, int runs,
                            const ClientFacts& facts);
