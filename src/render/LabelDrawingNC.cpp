/*
 * Lays out and draws the text blocks of a label. Each block's runs are split into styled words and
 * wrapped into lines at the block's width, and the font size is lowered in half-point steps from
 * the block's size to its minimum until the lines fit the box. When even the minimum size does not
 * fit, surplus lines are dropped, the lines are cut with an ellipsis, and the layout is marked
 * cut. LabelFits runs only this layout to learn whether any block is cut; DrawLabel also draws the
 * border, the barcodes and the lines. Font sets are cached in a static map by family, size and
 * resolution.
 */
#include "render/LabelDrawingNC.h"

#include "render/BarcodeDrawingNC.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace nc {

namespace {

// These are bit flags: Italic and Bold combine into styles 0 to 3, which index CFontSet's arrays.
enum Style { Upright = 0, Italic = 1, Bold = 2 };

struct CPiece {
    QString text;
    int style = Upright;
};

// A line of a block: its pieces (a blank leads each word but the first) and their width.
struct CLine {
    std::vector<CPiece> pieces;
    double width = 0;
};

using CWord = std::vector<CPiece>;

// The words of the runs: blanks and line ends part them, a change of style within a word does not.
std::vector<CWord> WordsOf(const std::vector<CTextRunNC>& runs) {
    std::vector<CWord> words;
    // Because open stays set across runs when no blank parts them, a word that changes style
    // midway stays one word made of several pieces.
    bool open = false; // the last word goes on
    for (const auto& run : runs) {
        QString text = QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size()));
        // Capitals are applied before splitting, so the upper-cased text is what gets measured.
        if (run.caps) text = text.toUpper();
        const int style = (run.italic ? Italic : Upright) | (run.bold ? Bold : Upright);
        QString current;
        // flush appends the collected text as a piece of the current word, or starts a new word
        // when the last one was closed by a blank; empty text adds nothing.
        const auto flush = [&] {
            if (current.isEmpty()) return;
            if (!open) words.emplace_back();
            words.back().push_back({current, style});
            current.clear();
            open = true;
        };
        // For example, plain "ab" followed by bold "c d" gives two words: "ab" and "c" as two
        // pieces of one word, then "d".
        for (const QChar c : text) {
            if (c.isSpace()) {
                flush();
                open = false;
            } else {
                current += c;
            }
        }
        flush();
    }
    return words;
}

// The fonts of the four styles at one size, measured for one device.
class CFontSet {
public:
    CFontSet(const QString& family, double points, QPaintDevice* device) {
        for (int s = 0; s < 4; ++s) {
            m_fonts[s] = QFont(family);
            m_fonts[s].setPointSizeF(points);
            m_fonts[s].setItalic(s & Italic);
            m_fonts[s].setBold(s & Bold);
            m_fonts[s].setKerning(true);
            // The metrics are built for the device, so widths match its resolution; they are held
            // in optional because QFontMetricsF has no default constructor.
            m_metrics[s].emplace(m_fonts[s], device);
        }
    }
    const QFont& Font(int style) const { return m_fonts[style]; }
    double Width(const CPiece& p) const { return m_metrics[p.style]->horizontalAdvance(p.text); }
    // Line spacing and ascent come from the upright font only and serve every line, whatever its
    // styles.
    double LineSpacing() const { return m_metrics[0]->lineSpacing(); }
    double Ascent() const { return m_metrics[0]->ascent(); }

private:
    std::array<QFont, 4> m_fonts;
    std::array<std::optional<QFontMetricsF>, 4> m_metrics;
};

// Breaks the words into lines no wider than width where a word allows it.
std::vector<CLine> Lines(const std::vector<CWord>& words, const CFontSet& fonts, double width) {
    std::vector<CLine> lines;
    for (const auto& word : words) {
        double w = 0;
        for (const auto& p : word)
            w += fonts.Width(p);
        // A word joins the last line, behind a blank in its first piece's style, when the total
        // stays within the width; otherwise it starts a new line, even when the word alone is
        // wider, which LayOut then counts as too wide.
        if (!lines.empty()) {
            CPiece blank{QStringLiteral(" "), word.front().style};
            const double withBlank = lines.back().width + fonts.Width(blank) + w;
            if (withBlank <= width) {
                CLine& line = lines.back();
                line.pieces.push_back(blank);
                line.pieces.insert(line.pieces.end(), word.begin(), word.end());
                line.width = withBlank;
                continue;
            }
        }
        lines.push_back({word, w});
    }
    return lines;
}

double Width(const CLine& line, const CFontSet& fonts) {
    double w = 0;
    for (const auto& p : line.pieces)
        w += fonts.Width(p);
    return w;
}

// Cuts the line to the width with an ellipsis at its end.
void CutWithEllipsis(CLine& line, const CFontSet& fonts, double width) {
    const int style = line.pieces.empty() ? Upright : line.pieces.back().style;
    const CPiece ellipsis{QStringLiteral("\u2026"), style};
    const double ellipsisWidth = fonts.Width(ellipsis);
    // Characters are chopped from the last piece until the line plus the ellipsis fits; a piece
    // left blank or empty is dropped, and if every piece goes, the ellipsis stands alone.
    while (!line.pieces.empty() && Width(line, fonts) + ellipsisWidth > width) {
        QString& t = line.pieces.back().text;
        t.chop(1);
        if (t.trimmed().isEmpty()) line.pieces.pop_back();
    }
    line.pieces.push_back(ellipsis);
    line.width = Width(line, fonts);
}

// The font sets of the sizes tried, by family, size and resolution: every label of a run tries the
// same few, and making fonts and their metrics anew for each would cost more than the drawing.
const CFontSet& FontSetOf(const QString& family, double points, QPaintDevice* device) {
    static std::map<std::tuple<QString, int, int>, CFontSet> sets;
    // The size is keyed in hundredths of a point, so 8.5 points becomes 850 and sizes compare
    // exactly; with no device, the resolution key is 0.
    const std::tuple<QString, int, int> key{family, static_cast<int>(std::lround(points * 100)),
                                            device ? device->logicalDpiY() : 0};
    auto it = sets.find(key);
    // std::map keeps references to its elements valid on insertion, so the returned reference
    // outlives later additions.
    if (it == sets.end()) it = sets.emplace(key, CFontSet(family, points, device)).first;
    return it->second;
}

struct CBlockLayout {
    std::optional<CFontSet> fonts;
    std::vector<CLine> lines;
    bool cut = false;
};

CBlockLayout LayOut(const CLabelTemplateNC& t, const CLabelBlockNC& block, const CComposedBlockNC& text,
                    QPaintDevice* device, double dpi) {
    CBlockLayout layout;
    const std::vector<CWord> words = WordsOf(text.runs);
    const double width = DeviceUnits(block.width, dpi), height = DeviceUnits(block.height, dpi);
    const QString family = QString::fromStdString(t.font);
    constexpr double kStep = 0.5, kSlack = 0.01;
    // For example, size 10 with a floor of 8 tries 10, 9.5, 9, 8.5 and 8; the max lands the last
    // step exactly on the floor, and the break after it ends the loop.
    for (double size = block.size;; size = std::max(block.minSize, size - kStep)) {
        layout.fonts = FontSetOf(family, size, device);
        layout.lines = Lines(words, *layout.fonts, width);
        // The lines fit when their count times the line spacing is within the height and no line
        // is wider than the box, with kSlack allowing a hundredth of a unit over.
        const double needed = static_cast<double>(layout.lines.size()) * layout.fonts->LineSpacing();
        const bool wide = std::any_of(layout.lines.begin(), layout.lines.end(),
                                      [&](const CLine& l) { return l.width > width + kSlack; });
        if (!wide && needed <= height + kSlack) return layout;
        if (size <= block.minSize) break;
    }
    // At the floor size and still too large: as many lines as the box holds, cut with an ellipsis.
    layout.cut = true;
    // At least one line is kept, even when a single line spacing exceeds the height; for example,
    // a height of 50 with a spacing of 12 keeps four lines.
    const auto fit =
        static_cast<std::size_t>(std::max(1.0, std::floor((height + kSlack) / layout.fonts->LineSpacing())));
    const bool more = layout.lines.size() > fit;
    if (more) layout.lines.resize(fit);
    // Lines still too wide get an ellipsis, and when lines were dropped the last kept line gets
    // one too.
    for (std::size_t i = 0; i < layout.lines.size(); ++i)
        if (layout.lines[i].width > width + kSlack || (more && i + 1 == layout.lines.size()))
            CutWithEllipsis(layout.lines[i], *layout.fonts, width);
    return layout;
}

double Dpi(QPaintDevice* device) {
    // Without a device, 72 dots per inch is assumed; the horizontal resolution serves both axes.
    return device ? device->logicalDpiX() : 72.0;
}

} // namespace

double DeviceUnits(double mm, double dotsPerInch) {
    // For example, 25.4 mm at 300 dpi is 300 device units.
    return mm / 25.4 * dotsPerInch;
}

bool LabelFits(const CLabelTemplateNC& labelTemplate, const CComposedLabelNC& label, QPaintDevice& device) {
    const double dpi = Dpi(&device);
    for (std::size_t i = 0; i < labelTemplate.blocks.size() && i < label.blocks.size(); ++i) {
        const CLabelBlockNC& block = labelTemplate.blocks[i];
        // Barcode blocks and blocks without runs cannot be cut, so they are skipped; blocks beyond
        // the shorter of the two lists are ignored.
        if (block.barcode != BarcodeKind::None || label.blocks[i].runs.empty()) continue;
        // One cut block is enough to report that the label does not fit.
        if (LayOut(labelTemplate, block, label.blocks[i], &device, dpi).cut) return false;
    }
    return true;
}

bool DrawLabel(QPainter& painter, const CLabelTemplateNC& labelTemplate, const CComposedLabelNC& label,
               QPointF topLeft) {
    QPaintDevice* device = painter.device();
    const double dpi = Dpi(device);
    const auto units = [dpi](double mm) { return DeviceUnits(mm, dpi); };
    if (labelTemplate.border) {
        QPen pen(QColor(160, 160, 160));
        // The grey border is 0.15 mm wide at any device resolution.
        pen.setWidthF(units(0.15));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(
            QRectF(topLeft, QSizeF(units(labelTemplate.labelWidth), units(labelTemplate.labelHeight))));
    }
    bool whole = true;
    for (std::size_t i = 0; i < labelTemplate.blocks.size() && i < label.blocks.size(); ++i) {
        const CLabelBlockNC& block = labelTemplate.blocks[i];
        const CComposedBlockNC& content = label.blocks[i];
        const QRectF box(topLeft + QPointF(units(block.x), units(block.y)),
                         QSizeF(units(block.width), units(block.height)));
        if (block.barcode != BarcodeKind::None) {
            // A barcode that cannot be encoded is left out and does not make the label count as
            // cut.
            DrawBarcode(painter, box, block.barcode, content.barcodeData, block.barcodeText);
            continue;
        }
        if (content.runs.empty()) continue;
        const CBlockLayout layout = LayOut(labelTemplate, block, content, device, dpi);
        // whole turns false at the first cut block and stays false, while the remaining blocks are
        // still drawn.
        whole = whole && !layout.cut;
        painter.setPen(Qt::black);
        // The first baseline sits one ascent below the box top, and each later line one line
        // spacing further down.
        double baseline = box.top() + layout.fonts->Ascent();
        for (const CLine& line : layout.lines) {
            double x = box.left();
            // Left alignment keeps x at the box's left edge; Centre and Right shift by half or all
            // of the spare width, so a 30-unit line in a 40-unit box centres at +5.
            if (block.align == LabelAlign::Centre) x += (box.width() - line.width) / 2;
            if (block.align == LabelAlign::Right) x += box.width() - line.width;
            for (const CPiece& p : line.pieces) {
                painter.setFont(layout.fonts->Font(p.style));
                painter.drawText(QPointF(x, baseline), p.text);
                // Pieces advance by their measured widths in the font of their style, so a word
                // mixing styles is drawn without gaps.
                x += layout.fonts->Width(p);
            }
            baseline += layout.fonts->LineSpacing();
        }
    }
    return whole;
}

} // namespace nc
