#pragma once
// Barcodes of labels as vectors: libzint encodes the data, and its vector output (rectangles,
// hexagons, circles, strings) is drawn as painter paths and texts, so that a PDF holds the
// barcode as shapes that print sharp at any resolution.
#include "core/labels/LabelTemplateNC.h"

#include <QRectF>
#include <QString>
#include <string>

class QPainter;

namespace nc {

// Draws the barcode of data into the box (device units), stretched to fill it; a QR code stays
// square and is centred. False, with the reason, when libzint cannot encode the data.
bool DrawBarcode(QPainter& painter, const QRectF& box, BarcodeKind kind, const std::string& data,
                 bool showText, QString* reason = nullptr);

} // namespace nc
