#pragma once
// One label on a paint device: each text block in the template's font, shrunk step by step down
// to the block's floor size until it fits, and below that cut with an ellipsis; each barcode as
// vectors. Lengths of the template are millimetres, drawn in the device's own units.
#include "core/labels/LabelCompositionNC.h"

#include <QPointF>

class QPainter;
class QPaintDevice;

namespace nc {

// Millimetres to the units of a device of this resolution.
double DeviceUnits(double mm, double dotsPerInch);

// Whether every text block of the label fits its box at the floor size or above, measured as a
// device of the resolution would write it.
bool LabelFits(const CLabelTemplateNC& labelTemplate, const CComposedLabelNC& label, QPaintDevice& device);

// Draws the label with its top left corner at topLeft (device units); false when a text had to
// be cut.
bool DrawLabel(QPainter& painter, const CLabelTemplateNC& labelTemplate, const CComposedLabelNC& label,
               QPointF topLeft);

} // namespace nc
