#pragma once
// What one label says: for each block of the template its text as runs of one style (italic name
// words, upright rank words and authors, capitals where asked), or the data of its barcode. The
// values are written as curators write them on herbarium labels: dates in words, co-ordinates in
// degrees, minutes and seconds with the hemisphere letters, altitude in metres, collector and
// number together. Empty fields leave no separator behind. Numbers never follow the locale.
#include "core/labels/LabelTemplateNC.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

struct CTextRunNC {
    std::string text;
    bool italic = false, bold = false, caps = false;
    bool operator==(const CTextRunNC&) const = default;
};

struct CComposedBlockNC {
    std::vector<CTextRunNC> runs; // a text block
    std::string barcodeData;      // a barcode block; empty: nothing is drawn
    // The text of the runs, capitals applied (for messages and tests).
    std::string PlainText() const;
};

struct CComposedLabelNC {
    int64_t id = 0;
    std::vector<CComposedBlockNC> blocks; // one per block of the template, in its order
};

// The stored fields a label reads (the first names of LabelFieldNames), in that order.
const std::vector<std::string>& LabelStoredFields();

// One record's values as texts, by the index of its field in LabelStoredFields().
struct CLabelRecordNC {
    std::vector<std::string> values;
    std::string_view Value(std::string_view field) const;
    void Set(std::string_view field, std::string value);
    int64_t Id() const;
    // The copies per its Duplicates: 1 to 999 (0 or a blank counts as one).
    int Duplicates() const;
};

// "Rosa canina var. dumalis (Bechst.) Dumort.": the genus and epithets in italics, the rank words,
// hybrid signs and the authorship upright.
std::vector<CTextRunNC> ScientificNameRuns(std::string_view name);
// "7 March 1999" from 19990307, "March 1999" from 199903 or 19990300, "1999" from 1999 or 19990000;
// a value of another form is written as it stands.
std::string WrittenDate(std::string_view stored);
// "51°30′26″N 0°07′39″W"; empty for 0/0, the values of a record without co-ordinates.
std::string DegreesMinutesSeconds(double latitude, double longitude);
// "51.5072, -0.1275"; empty for 0/0.
std::string DecimalDegrees(double latitude, double longitude);
// "1250 m"; empty for -999, the value of an unknown altitude, and for a blank.
std::string AltitudeText(std::string_view stored);
// "J. Smith 1234"; "J. Smith s.n." without a number; the number alone without a collector.
std::string CollectorAndNumber(std::string_view collector, std::string_view number);

// The value of a label field for the record, as runs in the part's style.
std::vector<CTextRunNC> FieldRuns(const std::string& field, const CLabelRecordNC& record);

CComposedBlockNC ComposeBlock(const CLabelBlockNC& block, const CLabelRecordNC& record);
CComposedLabelNC ComposeLabel(const CLabelTemplateNC& labelTemplate, const CLabelRecordNC& record);

} // namespace nc
