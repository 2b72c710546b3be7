/*
 * Applies a new filter or sort text to a record set and requeries it. On any failure, the previous
 * text is put back and, except after a stop, the set is requeried again. On success it looks up
 * the previously current record by its ID field, fills in the record count and the bookmark, and
 * sends the other views of the sender's document a hint with the filter, sort, count and class
 * name.
 */
#include "core/filter/StammDatenFunktionenNC.h"

#include "core/app/CNerivoCollectionsDoc.h"
#include "core/app/CViewNC.h"
#include "core/db/CProgressNC.h"
#include "core/db/RecordSetTermsNC.h"
#include "core/engine/CEngineError.h"
#include "core/port/CUserInteractionNC.h"

namespace nc {

bool BereiteDasErgebnisAuf(CUserInteractionNC& port, ResultMode mode, const std::string& text,
                           CRecordSet& set, CViewNC* sender, std::string& recordCount, int64_t& bookmark) {
    if (mode != ResultMode::Filter && mode != ResultMode::Sort) {
        port.ShowMessage("unzulässiger Aufruf von CStammDatenFunktionenNC::BereiteDasErgebnisAuf");
        return false;
    }
    const bool isFilter = mode == ResultMode::Filter;
    // The old text is kept so that every failure path can put it back.
    const std::string kept = isFilter ? set.GetFilter() : set.GetSort();
    // store writes the filter or the sort according to mode. It sets the new text and also
    // restores the old one.
    auto store = [&](const std::string& t) { isFilter ? set.SetFilter(t) : set.SetSort(t); };

    int64_t keptId = 0;
    bool hadCurrent = false;
    // The current record is remembered by its ID value, which is searched for again after the
    // requery.
    if (set.IsOpen() && !set.IsBOF() && !set.IsEOF() && !set.IsDeleted()) {
        keptId = set.GetFieldValue("ID").AsInt();
        hadCurrent = true;
    }
    // The text is set before Requery because the engine checks it only while requerying.
    store(text);
    try {
        CProgressNC progress(port, isFilter ? "Filter" : "Sort", set.TableName(),
                             EstimatedRecords(*set.Database(), set.TableName()));
        CSqlProgressNC sql(*set.Database(), progress);
        set.Requery();
        sql.Remove();
        progress.Finish();
    } catch (const CEngineError& e) {
        store(kept);
        if (e.Number() == EngineErrorNo::Stopped) {
            // A stopped requery leaves the set's keyset as it was.
            port.ShowMessage(kStoppedMessage);
            return false;
        }
        // Sort failures get one message, while filter failures are told apart by engine error
        // number.
        if (!isFilter) {
            port.ShowMessage("Error 143102: Reason unknown");
        } else if (e.Number() == EngineErrorNo::TooComplex) {
            port.ShowMessage("Error 714590:\n" + e.Description() + "\n" +
                             "Perhaps the filter criterion is too complex. Please use the extended filter.");
        } else if (e.Number() == EngineErrorNo::UnknownName) {
            port.ShowMessage("Error 124578:\n" + e.Description() + "\n" +
                             "Perhaps the current field does not match with the filter expression.");
        } else {
            port.ShowMessage("Error 124579:\n" + e.Description());
        }
        try {
            set.Requery(); // back to the texts the engine accepted
        } catch (const CEngineError&) {
            port.ShowMessage("Error 714589: Cannot open dataset.");
        }
        return false;
    }
    // An empty result keeps a filter out: the old filter comes back and is requeried. An empty
    // sort result only shows a message and leaves the new sort set. Both return false.
    if (set.IsEOF() && set.IsBOF()) {
        if (isFilter) {
            port.ShowMessage("No record found.\nfilter expression: \n" + text);
            store(kept);
            try {
                set.Requery();
            } catch (const CEngineError&) {
                port.ShowMessage("Error 714589: Cannot open dataset.");
            }
        } else {
            port.ShowMessage("Error 143112: Reason unknown");
        }
        return false;
    }
    // The set moves to the last record first, so GetRecordCount is read after the whole set has
    // been passed.
    set.MoveLast();
    recordCount = std::to_string(set.GetRecordCount());
    // If the old ID is gone or there was no current record, the first record becomes current. For
    // example, when ID 17 was current and the new filter excludes it, the first record is taken.
    if (!hadCurrent || !set.FindFirst("[ID]=" + std::to_string(keptId))) set.MoveFirst();
    bookmark = set.GetBookmark();

    CZelle hint;
    const CDataSetNames* names = DataTableNames(set.Kind());
    // An unknown kind shows a message but still notifies the views, with an empty class name.
    if (!names) port.ShowMessage("Error 806886: Table not considered");
    hint.texts[0] = set.GetFilter();
    hint.texts[1] = set.GetSort();
    hint.texts[2] = recordCount;
    hint.texts[3] = names ? names->className : "";
    // The hint carries the ID of the record that is current now, which may differ from keptId.
    hint.id = set.GetFieldValue("ID").AsInt();
    hint.bookmark = bookmark;
    if (sender && sender->GetDocument())
        sender->GetDocument()->UpdateAllViews(sender, isFilter ? Notice::FilterChanged : Notice::SortChanged,
                                              hint);
    return true;
}

} // namespace nc
