/*
 * Draws a QR or Code 128 barcode as vector shapes. libzint encodes the data and lays it out as
 * rectangles, hexagons, circles and strings, which are scaled into the target box and filled as
 * painter paths. Dark shapes go into one winding-filled path; circles of a non-zero colour go into
 * a second path that is filled white afterwards. The human-readable strings are drawn last. The
 * zint symbol is owned by a unique_ptr whose deleter calls ZBarcode_Delete, so it is freed on
 * every return.
 */
#include "render/BarcodeDrawingNC.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace nc {

namespace {

struct CZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// The corners of zint's hexagon (MaxiCode) of the diameter at the centre, pointed at the top.
QPolygonF Hexagon(QPointF centre, double diameter, int rotation, double sx, double sy) {
    QPolygonF p;
    const double r = diameter / 2;
    for (int i = 0; i < 6; ++i) {
        // Angles start at 90 degrees plus the rotation, so with no rotation the first corner
        // points straight up; y is subtracted because device y grows downward, and the scale is
        // applied after the offset, in zint's units.
        const double a = (rotation + 90 + 60 * i) * M_PI / 180;
        p << QPointF((centre.x() + r * std::cos(a)) * sx, (centre.y() - r * std::sin(a)) * sy);
    }
    return p;
}

} // namespace

bool DrawBarcode(QPainter& painter, const QRectF& box, BarcodeKind kind, const std::string& data,
                 bool showText, QString* reason) {
    // Nothing to draw counts as success, so a block without a barcode kind or with empty data
    // never reports a failure.
    if (kind == BarcodeKind::None || data.empty()) return true;
    std::unique_ptr<zint_symbol, CZintDeleter> symbol(ZBarcode_Create());
    symbol->symbology = kind == BarcodeKind::Qr ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    // Human-readable text is shown only under Code 128; a QR code never gets it.
    symbol->show_hrt = kind == BarcodeKind::Code128 && showText ? 1 : 0;
    // The quiet zone a scanner needs: ten modules beside a linear code, two round a QR code.
    symbol->whitespace_width = kind == BarcodeKind::Qr ? 2 : 10;
    symbol->whitespace_height = kind == BarcodeKind::Qr ? 2 : 0;
    const int encoded = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                        static_cast<int>(data.size()));
    // A failed encode, a failed vector layout or a missing vector returns false with zint's error
    // text; results below ZINT_ERROR pass.
    if (encoded >= ZINT_ERROR || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        if (reason) *reason = QString::fromUtf8(symbol->errtxt);
        return false;
    }
    const zint_vector& v = *symbol->vector;
    // A zero-size symbol would divide by zero in the scale, so it fails without a reason.
    if (v.width <= 0 || v.height <= 0) return false;
    double sx = box.width() / v.width, sy = box.height() / v.height;
    QPointF origin = box.topLeft();
    if (kind == BarcodeKind::Qr) {
        // A QR code takes the smaller scale on both axes and is centred; for example, a 100 by 50
        // box and a 25 by 25 symbol give scale 2, a 50 by 50 square shifted 25 to the right.
        sx = sy = std::min(sx, sy);
        origin += QPointF((box.width() - v.width * sx) / 2, (box.height() - v.height * sy) / 2);
    }
    painter.save();
    painter.translate(origin);
    painter.setPen(Qt::NoPen);
    QPainterPath ink; // every dark shape in one path: one fill in the PDF
    ink.setFillRule(Qt::WindingFill);
    // Only rectangles of colour -1 or 7 are added to the ink; the others are left out.
    for (const zint_vector_rect* r = v.rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7)
            ink.addRect(QRectF(r->x * sx, r->y * sy, r->width * sx, r->height * sy));
    for (const zint_vector_hexagon* h = v.hexagons; h; h = h->next)
        ink.addPolygon(Hexagon(QPointF(h->x, h->y), h->diameter, h->rotation, sx, sy));
    QPainterPath paper; // circles drawn in the background colour (the holes of MaxiCode's bullseye)
    for (const zint_vector_circle* c = v.circles; c; c = c->next) {
        QPainterPath ring;
        const QPointF centre(c->x * sx, c->y * sy);
        const double rx = c->diameter / 2 * sx, ry = c->diameter / 2 * sy;
        // A circle with a width becomes a ring: outer and inner ellipses filled odd-even leave the
        // middle empty; for example, diameter 10 and width 2 give radii 6 and 4 before scaling.
        if (c->width > 0) {
            ring.addEllipse(centre, rx + c->width / 2 * sx, ry + c->width / 2 * sy);
            ring.addEllipse(centre, rx - c->width / 2 * sx, ry - c->width / 2 * sy);
            ring.setFillRule(Qt::OddEvenFill);
        } else {
            ring.addEllipse(centre, rx, ry);
        }
        (c->colour ? paper : ink).addPath(ring);
    }
    // The ink is filled before the paper path, so the white circles cover the dark shapes beneath
    // them.
    painter.fillPath(ink, Qt::black);
    if (!paper.isEmpty()) painter.fillPath(paper, Qt::white);
    const double textScale = std::min(sx, sy);
    for (const zint_vector_string* s = v.strings; s; s = s->next) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // The font size follows the smaller scale, so the text keeps its proportions and never
        // drops below one pixel.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(s->fsize * textScale))));
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        const double width = painter.fontMetrics().horizontalAdvance(text);
        // halign 1 anchors the text at its left, 2 at its right, and any other value at its
        // centre.
        const double x = s->halign == 1   ? s->x * sx
                         : s->halign == 2 ? s->x * sx - width
                                          : s->x * sx - width / 2;
        painter.drawText(QPointF(x, s->y * sy), text);
    }
    // Restoring undoes the translation, pen and font, so the caller's painter state is unchanged.
    painter.restore();
    return true;
}

} // namespace nc
