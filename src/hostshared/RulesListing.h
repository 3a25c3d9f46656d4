#pragma once

// The rule listing of one mapping object as a host asks the rule printer for it. `qorx
// print-rules` and the object browser of qorx-editor settle what the user left open the same way,
// so both print the same listing of an object.

#include <QString>
#include <QStringList>

#include <optional>

namespace qorx::host {

struct RulesRequest
{
    QString repo;
    int profile = 0;
    QString object; // 8 characters, or for legacy sources "zq"/"tbl"/"fil" and the name
    bool legacy = false;
    std::optional<bool> mscript; // open: as the object's header says
    QString revision;            // empty: the current rows; a number; or "checkout"
    bool docs = false;
    QStringList vrc; // version, release, customer; empty: the profile's
    // The listing is made into a document (ListingDocument): stored texts come marked, so that a
    // "</font>" or "&lt;" written in a rule shows as written. Off: the listing interface as is.
    bool forDocument = false;
};

struct RulesListing
{
    bool printed = false;
    QString listing;      // the printer's text (CR LF lines with font tags) when printed
    QString errorMessage; // the printer's ErrorMessage when not
};

// Fills the VRC from the profile and the M-script flag from the object's header where the request
// leaves them open, then runs the printer (created by class name). Throws QorxError when the
// repository cannot be read or the printer cannot be created; a refusal of the printer, and an
// object that the profile's rows do not hold (of the revision or checked-out copy asked for), are
// reported in the result.
RulesListing printRules(RulesRequest request);

} // namespace qorx::host
