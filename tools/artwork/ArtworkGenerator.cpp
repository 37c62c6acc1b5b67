// Draws the client's artwork: every image under resources/common/images.
// Usage: velmora-artwork <resources/common folder>
// Each PNG is painted once per scale (name.png and name@2x.png); the
// loading animation is painted frame by frame and joined into a GIF with
// ImageMagick's convert.

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// Palette shared by all painters below. navy is also the shadow colour in roundedShadow and
// drawPowerButton, where its alpha is changed on a copy.
const QColor navy(0x25, 0x28, 0x47);
const QColor blue(0x0C, 0x80, 0xBE);
const QColor blueLight(0x2E, 0x9F, 0xDB);
const QColor green(0x1F, 0xA8, 0x5A);
const QColor greenLight(0x3C, 0xC7, 0x78);
const QColor red(0xE0, 0x45, 0x3A);
const QColor amber(0xE3, 0x8B, 0x1E);
const QColor amberLight(0xF5, 0xB0, 0x41);
const QColor panel(234, 243, 246);
const QColor menuText(0x7e, 0x80, 0x95);
const QColor menuActive(0x4F, 0xB8, 0xF0);
const QColor badge(0x1E, 0x22, 0x33);
const QColor grey(0x9A, 0xA1, 0xB3);

using Painter = std::function<void(QPainter &, const QSizeF &)>;

// The folder given on the command line. Every saved path is relative to it, so it must be set
// before any saveImage or writeAnimation call.
QString outputRoot;
// Counts failed image writes and a failed GIF conversion. The run keeps going through every image,
// and main turns any nonzero count into exit status 1.
int failures = 0;

// Joins the root and the relative path, creates missing parent folders, and reports each file on
// stdout. A null format lets QImage pick the format from the file suffix, and quality -1 keeps the
// default. Only the JPEG background passes both.
void saveImage(const QImage &image, const QString &relativePath, const char *format = nullptr, int quality = -1)
{
    const QString path = outputRoot + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool ok = image.save(path, format, quality);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(relativePath));
    if (!ok)
        ++failures;
}

// Allocates size × scale pixels but scales the painter by the same factor, so draw always works in
// the logical units of size. With size 32×32 and scale 2 the image is 64×64, while draw still
// receives 32×32 and its coordinates cover twice as many pixels.
QImage paint(const QSize &size, qreal scale, const Painter &draw, const QColor &fill = Qt::transparent)
{
    // Premultiplied ARGB is the format QPainter renders into fastest. fill defaults to
    // transparent, so only painted areas show.
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    draw(p, QSizeF(size));
    return image;
}

// Writes images/<name>.png at the shown size and images/<name>@2x.png at
// twice that.
void png(const QString &name, const QSize &size, const Painter &draw)
{
    // draw runs once per scale, so a painter must depend only on the QSizeF it receives, never on
    // the pixel count.
    saveImage(paint(size, 1, draw), QStringLiteral("images/%1.png").arg(name));
    saveImage(paint(size, 2, draw), QStringLiteral("images/%1@2x.png").arg(name));
}

// Round caps and joins keep stroke ends and corners soft at both scales.
QPen roundPen(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Bold Quicksand at a whole-pixel size. main registers this font file, and if the family is not
// loaded Qt substitutes another font.
QFont badgeFont(qreal pixelSize)
{
    QFont font(QStringLiteral("Quicksand"));
    font.setPixelSize(qRound(pixelSize));
    font.setBold(true);
    return font;
}

// --- glyphs, drawn into a square box ---------------------------------------

void globe(QPainter &p, const QRectF &box, const QColor &color, qreal width)
{
    // Draws the outline, a meridian ellipse 0.42 r wide, the equator, and two parallels at half
    // the radius above and below the centre.
    const QPointF c = box.center();
    const qreal r = box.width() / 2;
    p.setPen(roundPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.drawEllipse(c, r * 0.42, r);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    const qreal dy = r * 0.5;
    // Each parallel at height r/2 must end on the circle, so its half length is r·sqrt(1 − 0.25) ≈
    // 0.866 r. For r = 11 that is about 9.5 either side of the centre.
    const qreal dx = r * qSqrt(1 - 0.25);
    p.drawLine(QPointF(c.x() - dx, c.y() - dy), QPointF(c.x() + dx, c.y() - dy));
    p.drawLine(QPointF(c.x() - dx, c.y() + dy), QPointF(c.x() + dx, c.y() + dy));
}

void gear(QPainter &p, const QRectF &box, const QColor &color)
{
    // Builds one filled outline: a 0.72 r body disc united with eight teeth at 45° steps, with a
    // 0.32 r hole cut out. It is drawn without a pen.
    const QPointF c = box.center();
    const qreal r = box.width() / 2;
    QPainterPath body;
    body.addEllipse(c, r * 0.72, r * 0.72);
    for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(i * 45);
        QPainterPath tooth;
        // In the rotated frame each tooth runs from −r to −0.5 r. It reaches the box edge, and its
        // inner end lies inside the 0.72 r body, which keeps the union a single shape.
        tooth.addRoundedRect(QRectF(-r * 0.2, -r, r * 0.4, r * 0.5), r * 0.08, r * 0.08);
        body = body.united(t.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(c, r * 0.32, r * 0.32);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(body.subtracted(hole));
}

void infoCircle(QPainter &p, const QRectF &box, const QColor &color, qreal width)
{
    const QPointF c = box.center();
    const qreal r = box.width() / 2;
    p.setPen(roundPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    // The stem runs from just above the centre to half a radius below it. The dot 0.45 r above the
    // centre has a radius tied to the stroke width, so it matches the line weight.
    p.drawLine(QPointF(c.x(), c.y() - r * 0.1), QPointF(c.x(), c.y() + r * 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(c.x(), c.y() - r * 0.45), width * 0.75, width * 0.75);
}

void questionCircle(QPainter &p, const QRectF &box, const QColor &color, qreal width)
{
    const QPointF c = box.center();
    const qreal r = box.width() / 2;
    p.setPen(roundPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    QPainterPath hook;
    const qreal h = r * 0.32;
    // Qt arc angles are degrees counter-clockwise from three o'clock. Starting at 160° and
    // sweeping −230° goes clockwise over the top and ends at −70°, the lower right of the hook.
    // From there the quad curve bends down to the stem end 0.22 r below the centre.
    hook.arcMoveTo(QRectF(c.x() - h, c.y() - r * 0.62, 2 * h, 2 * h), 160);
    hook.arcTo(QRectF(c.x() - h, c.y() - r * 0.62, 2 * h, 2 * h), 160, -230);
    hook.quadTo(QPointF(c.x(), c.y() + r * 0.05), QPointF(c.x(), c.y() + r * 0.22));
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The dot sits 0.55 r below the centre, leaving a gap under the stem, which ends at 0.22 r.
    p.drawEllipse(QPointF(c.x(), c.y() + r * 0.55), width * 0.75, width * 0.75);
}

void person(QPainter &p, const QRectF &box, const QColor &color, qreal width)
{
    const qreal w = box.width();
    p.setPen(roundPen(color, width));
    p.setBrush(Qt::NoBrush);
    // The head has radius 0.2 w and is centred 0.3 w from the top. The curve below spans 0.1 w to
    // 0.9 w as shoulders and stops 0.04 w above the bottom, so the round caps stay inside the box.
    p.drawEllipse(QPointF(box.center().x(), box.top() + w * 0.3), w * 0.2, w * 0.2);
    QPainterPath body;
    body.moveTo(box.left() + w * 0.1, box.bottom() - w * 0.04);
    body.cubicTo(QPointF(box.left() + w * 0.12, box.top() + w * 0.58),
                 QPointF(box.right() - w * 0.12, box.top() + w * 0.58),
                 QPointF(box.right() - w * 0.1, box.bottom() - w * 0.04));
    p.drawPath(body);
}

void door(QPainter &p, const QRectF &box, const QColor &color, qreal width)
{
    const qreal w = box.width();
    const qreal x = box.left();
    const qreal y = box.top();
    p.setPen(roundPen(color, width));
    p.setBrush(Qt::NoBrush);
    // The frame is open on the right: top and bottom bars 0.4 w long, joined on the left.
    QPainterPath frame;
    frame.moveTo(x + w * 0.45, y + w * 0.05);
    frame.lineTo(x + w * 0.05, y + w * 0.05);
    frame.lineTo(x + w * 0.05, y + w * 0.95);
    frame.lineTo(x + w * 0.45, y + w * 0.95);
    p.drawPath(frame);
    // The shaft starts inside the frame at 0.35 w and runs out to the right edge, where the
    // two-segment head points.
    p.drawLine(QPointF(x + w * 0.35, y + w * 0.5), QPointF(x + w * 0.95, y + w * 0.5));
    QPainterPath head;
    head.moveTo(x + w * 0.75, y + w * 0.3);
    head.lineTo(x + w * 0.95, y + w * 0.5);
    head.lineTo(x + w * 0.75, y + w * 0.7);
    p.drawPath(head);
}

void clock(QPainter &p, const QRectF &box, const QColor &color, qreal width)
{
    const QPointF c = box.center();
    const qreal r = box.width() / 2;
    p.setPen(roundPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    // One hand goes straight up to 0.6 r, the other toward the lower right.
    p.drawLine(c, QPointF(c.x(), c.y() - r * 0.6));
    p.drawLine(c, QPointF(c.x() + r * 0.45, c.y() + r * 0.25));
}

// An arrow pointing down (down = true) or up, centred in box.
void verticalArrow(QPainter &p, const QRectF &box, const QColor &color, qreal width, bool down)
{
    const qreal w = box.width();
    const qreal cx = box.center().x();
    const qreal tip = down ? box.bottom() : box.top();
    const qreal tail = down ? box.top() : box.bottom();
    // back points from the tip toward the tail. It is negative for a down arrow, whose tip is the
    // bottom edge, so the wings sit above the tip. With a 16-wide box each wing ends 6.4 to the
    // side and 6.4 back.
    const qreal back = down ? -w * 0.4 : w * 0.4;
    p.setPen(roundPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(cx, tail), QPointF(cx, tip));
    QPainterPath head;
    head.moveTo(cx - w * 0.4, tip + back);
    head.lineTo(cx, tip);
    head.lineTo(cx + w * 0.4, tip + back);
    p.drawPath(head);
}

void power(QPainter &p, const QPointF &c, qreal r, const QColor &color, qreal width)
{
    p.setPen(roundPen(color, width));
    p.setBrush(Qt::NoBrush);
    // drawArc takes sixteenths of a degree. From 55°, a −290° sweep runs clockwise round to 125°,
    // leaving a 70° gap at the top where the stem goes.
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 55 * 16, -290 * 16);
    // The stem rises from 0.1 r above the centre to 1.2 r, through the gap and past the ring.
    p.drawLine(QPointF(c.x(), c.y() - r * 1.2), QPointF(c.x(), c.y() - r * 0.1));
}

void roundedShadow(QPainter &p, const QRectF &rect, qreal radius, int layers, int alpha)
{
    p.setPen(Qt::NoPen);
    // Layers go from the largest inward, each with alpha/layers, so the shade builds up toward the
    // card where they overlap. Every layer is shifted 1 down. With layers 4 and alpha 60, each
    // layer has alpha 15 and grows by 3.2, 2.4, 1.6 and 0.8.
    for (int i = layers; i > 0; --i) {
        QColor shade = navy;
        shade.setAlpha(alpha / layers);
        p.setBrush(shade);
        const qreal grow = i * 0.8;
        p.drawRoundedRect(rect.adjusted(-grow, -grow + 1, grow, grow + 1), radius + grow, radius + grow);
    }
}

// --- the images ------------------------------------------------------------

// The logo's shield, filled from light at the top to dark at the bottom.
void shield(QPainter &p, qreal w, const QColor &light, const QColor &dark)
{
    // Four cubic segments, symmetric about x = 0.5 w: from the top point out to the shoulders at
    // 0.12 w and 0.88 w, then down to the lower point at 0.95 w.
    QPainterPath shield;
    shield.moveTo(w * 0.5, w * 0.06);
    shield.cubicTo(QPointF(w * 0.66, w * 0.16), QPointF(w * 0.8, w * 0.18), QPointF(w * 0.88, w * 0.18));
    shield.cubicTo(QPointF(w * 0.9, w * 0.56), QPointF(w * 0.76, w * 0.8), QPointF(w * 0.5, w * 0.95));
    shield.cubicTo(QPointF(w * 0.24, w * 0.8), QPointF(w * 0.1, w * 0.56), QPointF(w * 0.12, w * 0.18));
    shield.cubicTo(QPointF(w * 0.2, w * 0.18), QPointF(w * 0.34, w * 0.16), QPointF(w * 0.5, w * 0.06));
    // The gradient spans 0 to w in logical units, so it scales along with the painter.
    QLinearGradient gradient(0, 0, 0, w);
    gradient.setColorAt(0, light);
    gradient.setColorAt(1, dark);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawPath(shield);
}

void shieldCheck(QPainter &p, qreal w)
{
    // The stroke is 9% of the width, so the tick keeps its proportion at every size.
    p.setPen(roundPen(Qt::white, w * 0.09));
    QPainterPath check;
    check.moveTo(w * 0.32, w * 0.47);
    check.lineTo(w * 0.46, w * 0.63);
    check.lineTo(w * 0.7, w * 0.33);
    p.drawPath(check);
}

void drawLogo(QPainter &p, const QSizeF &s)
{
    const qreal w = s.width();
    shield(p, w, blueLight, blue.darker(125));
    shieldCheck(p, w);
}

// Tray icons, one per connection state, in the logo's shape: the colour
// says the state at a glance, the glyph says it without colour.
enum class TrayState { Disconnected, Connecting, Connected, Restoring };

void drawTrayIcon(QPainter &p, const QSizeF &s, TrayState state)
{
    const qreal w = s.width();
    switch (state) {
    case TrayState::Disconnected:
        // Each state picks its own gradient pair for the shared shield shape, then draws its glyph
        // in white on top.
        shield(p, w, grey.lighter(115), grey.darker(130));
        // a bar: nothing passes
        p.setPen(roundPen(Qt::white, w * 0.1));
        p.drawLine(QPointF(w * 0.34, w * 0.46), QPointF(w * 0.66, w * 0.46));
        break;
    case TrayState::Connecting: {
        shield(p, w, blueLight, blue.darker(125));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(w * (0.32 + 0.18 * i), w * 0.46), w * 0.065, w * 0.065);
        break;
    }
    case TrayState::Connected:
        shield(p, w, greenLight, green.darker(115));
        shieldCheck(p, w);
        break;
    case TrayState::Restoring: {
        shield(p, w, amberLight, amber.darker(115));
        // a circling arrow: coming back
        const QPointF c(w * 0.5, w * 0.46);
        const qreal r = w * 0.17;
        p.setPen(roundPen(Qt::white, w * 0.08));
        p.setBrush(Qt::NoBrush);
        // From 100°, a 280° counter-clockwise sweep ends at 20°, leaving an 80° gap at the upper
        // right.
        p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 100 * 16, 280 * 16);
        QPainterPath head;
        // The head sits near the arc's start at the top, slightly left of centre. Both wings are
        // drawn toward the left, so it points right.
        const QPointF tip(c.x() - r * 0.15, c.y() - r);
        head.moveTo(tip + QPointF(-w * 0.1, -w * 0.08));
        head.lineTo(tip);
        head.lineTo(tip + QPointF(-w * 0.1, w * 0.08));
        p.drawPath(head);
        break;
    }
    }
}

void drawPowerButton(QPainter &p, const QSizeF &s, const QColor &light, const QColor &dark)
{
    // Coordinates are fixed for the 72×100 canvas that main passes. The ring of radius 34 spans y
    // 12 to 80, and the floor shadow at y 86 sits just below it.
    const QPointF c(s.width() / 2, 46);
    const qreal r = 32;
    // a faint shadow just below the button
    QRadialGradient floor(QPointF(c.x(), 86), 24);
    QColor shade = navy;
    shade.setAlpha(45);
    floor.setColorAt(0, shade);
    shade.setAlpha(0);
    floor.setColorAt(1, shade);
    p.setPen(Qt::NoPen);
    p.setBrush(floor);
    p.drawEllipse(QPointF(c.x(), 86), 24, 5);
    // outer ring and face
    p.setBrush(QColor(255, 255, 255, 230));
    // The white ring is 3 larger in radius than the gradient face, which leaves a light rim. The
    // power glyph is nudged 1.5 down.
    p.drawEllipse(c, r + 2, r + 2);
    QLinearGradient face(0, c.y() - r, 0, c.y() + r);
    face.setColorAt(0, light);
    face.setColorAt(1, dark);
    p.setBrush(face);
    p.drawEllipse(c, r - 1, r - 1);
    power(p, c + QPointF(0, 1.5), 13, Qt::white, 4.2);
}

void drawEnter(QPainter &p, const QSizeF &s)
{
    // Fixed coordinates for the 44×44 button: a shaft from x 13 to 30 at y 22, and a head reaching
    // 7 back from the tip.
    p.fillRect(QRectF(QPointF(0, 0), s), blue);
    p.setPen(roundPen(Qt::white, 3));
    p.drawLine(QPointF(13, 22), QPointF(30, 22));
    QPainterPath head;
    head.moveTo(23, 15);
    head.lineTo(30, 22);
    head.lineTo(23, 29);
    p.drawPath(head);
}

// The store badges are wider than tall so their captions can be read at
// 1x: the glyph on the left, the two caption lines beside it.
void drawStoreBadge(QPainter &p, const QSizeF &s, const QString &top, const QString &bottom,
                    const std::function<void(QPainter &, const QRectF &)> &glyph)
{
    // For the 66×44 badges, the glyph box spans x 6 to 22 and y 14 to 30. The text column starts
    // at x 24 and ends 3 before the right edge.
    const QRectF r(1, 1, s.width() - 2, s.height() - 2);
    p.setPen(Qt::NoPen);
    p.setBrush(badge);
    p.drawRoundedRect(r, 8, 8);
    glyph(p, QRectF(6, s.height() / 2 - 8, 16, 16));
    p.setPen(Qt::white);
    const QRectF text(24, 0, s.width() - 27, s.height());
    p.setFont(badgeFont(11));
    // Two text bands, y 7 to 21 and y 21 to 37, each vertically centred. The lower caption is 2
    // pixels larger.
    p.drawText(QRectF(text.left(), 7, text.width(), 14), Qt::AlignLeft | Qt::AlignVCenter, top);
    p.setFont(badgeFont(13));
    p.drawText(QRectF(text.left(), 21, text.width(), 16), Qt::AlignLeft | Qt::AlignVCenter, bottom);
}

void phoneGlyph(QPainter &p, const QRectF &box)
{
    // A 9-wide outline, centred horizontally and as tall as the box, with a short bar near its
    // bottom.
    const QRectF body(box.center().x() - 4.5, box.top(), 9, box.height());
    p.setPen(roundPen(Qt::white, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body, 2, 2);
    p.drawLine(QPointF(body.center().x() - 1.5, body.bottom() - 2.2),
               QPointF(body.center().x() + 1.5, body.bottom() - 2.2));
}

void playGlyph(QPainter &p, const QRectF &box)
{
    QPainterPath triangle;
    // The triangle is inset 2.5 on the left and half a pixel elsewhere, so its 1-wide translucent
    // white edge stays inside the box.
    triangle.moveTo(box.left() + 2.5, box.top() + 0.5);
    triangle.lineTo(box.right() - 0.5, box.center().y());
    triangle.lineTo(box.left() + 2.5, box.bottom() - 0.5);
    triangle.closeSubpath();
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, QColor(0x3C, 0xC7, 0x78));
    g.setColorAt(1, QColor(0x2E, 0x9F, 0xDB));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(triangle);
}

void drawLogIcon(QPainter &p, const QSizeF &s, const QColor &color, const std::function<void(QPainter &)> &glyph)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The disc is inset 1 on each side. The glyph callback receives only the painter, so callers
    // capture their own box.
    p.drawEllipse(QRectF(1, 1, s.width() - 2, s.height() - 2));
    glyph(p);
}

void drawNoConnection(QPainter &p, const QSizeF &s)
{
    const QRectF box(6, 6, s.width() - 12, s.height() - 12);
    // For 48×48 the globe box is 36 wide, centred at 24.
    globe(p, box, grey, 2.6);
    // a slash with a gap of panel colour either side so it reads over the globe
    p.setPen(roundPen(panel, 7));
    p.drawLine(QPointF(8, 8), QPointF(s.width() - 8, s.height() - 8));
    // Same endpoints as the wider stroke: 7 minus 3 leaves 2 of panel colour on each side of the
    // red line.
    p.setPen(roundPen(red, 3));
    p.drawLine(QPointF(8, 8), QPointF(s.width() - 8, s.height() - 8));
}

void drawPopup(QPainter &p, const QSizeF &s)
{
    // The card leaves 4 at the sides, 3 on top and 5 at the bottom. That is room for the shadow,
    // which grows by up to 3.2 and is shifted 1 down.
    const QRectF card(4, 3, s.width() - 8, s.height() - 8);
    roundedShadow(p, card, 10, 4, 60);
    p.setPen(QPen(QColor(12, 128, 190, 50), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, 10, 10);
}

void drawSwitch(QPainter &p, const QSizeF &s, bool on)
{
    const QRectF track(1, 1, s.width() - 2, s.height() - 2);
    // Half the track height gives fully round ends. For 44×20 the track is 18 high with radius 9,
    // and knob radius 7 leaves a margin of 2.
    const qreal radius = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? blue : QColor(0xC5, 0xCB, 0xD6));
    p.drawRoundedRect(track, radius, radius);
    const qreal knobR = radius - 2;
    // The knob centre is one radius in from the end that matches the state. A faint dark disc 0.6
    // lower acts as its shadow.
    const QPointF knob(on ? track.right() - radius : track.left() + radius, track.center().y());
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(knob + QPointF(0, 0.6), knobR, knobR);
    p.setBrush(Qt::white);
    p.drawEllipse(knob, knobR, knobR);
}

void drawPlaceholderFlag(QPainter &p, const QSizeF &s)
{
    p.fillRect(QRectF(QPointF(0, 0), s), QColor(0x5B, 0x92, 0xE5));
    // The globe is 62% of the height and centred. The branch arcs use a box 1.4 times its size.
    const qreal d = s.height() * 0.62;
    globe(p, QRectF(s.width() / 2 - d / 2, s.height() / 2 - d / 2, d, d), Qt::white, 2);
    // two branches around the globe
    p.setPen(roundPen(Qt::white, 1.6));
    const QRectF arc(s.width() / 2 - d * 0.7, s.height() / 2 - d * 0.7, d * 1.4, d * 1.4);
    // Arcs of 70° starting at 190° and at 280°: one at the lower left and one at the lower right,
    // with a 20° gap between them at the bottom.
    p.drawArc(arc, 190 * 16, 70 * 16);
    p.drawArc(arc, 280 * 16, 70 * 16);
}

QImage drawBackground(const QSize &size)
{
    // No alpha channel, since the result is saved as JPEG.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(250, 255, 255));
    g.setColorAt(1, panel);
    p.fillRect(image.rect(), g);
    // faint rings, like a radar sweep from the lower right corner
    const QPointF origin(size.width() * 0.85, size.height() * 1.05);
    for (int i = 1; i <= 9; ++i) {
        p.setPen(QPen(QColor(12, 128, 190, 16), 2));
        p.setBrush(Qt::NoBrush);
        const qreal r = i * size.height() * 0.12;
        p.drawEllipse(origin, r, r);
    }
    return image;
}

// One frame of the loading animation: twelve dots in a ring, the brightest
// one moving clockwise.
QImage spinnerFrame(int frame, int frames)
{
    // Straight, non-premultiplied ARGB, so the loop below can read each pixel's colour and alpha
    // separately.
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int dots = 12;
    for (int i = 0; i < dots; ++i) {
        // frame * dots / frames picks the leading dot, and age is how far each dot lies behind it,
        // wrapped into 0 to 11. With 12 frames, frame 3 gives dot 3 age 0 at full strength, dot 2
        // age 1 at 11/12, and dot 4 age 11 at 1/12.
        const int age = (frame * dots / frames - i + dots) % dots;
        const qreal strength = 1.0 - age / qreal(dots);
        // Starting at −90° puts dot 0 at the top, at (32, 10). Since y grows downward, larger
        // angles go clockwise.
        const qreal angle = qDegreesToRadians(i * 360.0 / dots - 90);
        const QPointF c(32 + 22 * qCos(angle), 32 + 22 * qSin(angle));
        QColor color = blue;
        color.setAlphaF(0.15 + 0.85 * strength);
        p.setBrush(color);
        // The radius runs from 5 for the leading dot down to about 2.8. Alpha runs from 1 down to
        // about 0.22.
        const qreal r = 2.6 + 2.4 * strength;
        p.drawEllipse(c, r, r);
    }
    p.end();
    // GIF has only on/off transparency: blend the soft edges against a colour
    // between the white and the pale panels the animation sits on.
    const QColor halo(0xF3, 0xF8, 0xFA);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            // Pixels under alpha 40 become fully transparent, which drops the faintest antialiased
            // fringe.
            if (a < 40) {
                line[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            // The remaining pixels become opaque, coloured colour·f + halo·(1 − f). A pixel at
            // alpha 128 ends up about half its own colour and half halo.
            const qreal f = a / 255.0;
            line[x] = qRgb(qRound(qRed(line[x]) * f + halo.red() * (1 - f)),
                           qRound(qGreen(line[x]) * f + halo.green() * (1 - f)),
                           qRound(qBlue(line[x]) * f + halo.blue() * (1 - f)));
        }
    }
    return image;
}

void writeAnimation()
{
    // The frames live in a temporary folder that is removed at scope end. That happens only after
    // convert has finished, because QProcess::execute waits for it.
    QTemporaryDir frameDir;
    const int frames = 12;
    // ImageMagick options: -delay counts hundredths of a second per frame, -loop 0 repeats
    // forever, and -dispose Background clears each frame before the next is drawn.
    QStringList arguments {QStringLiteral("-delay"), QStringLiteral("7"),        QStringLiteral("-loop"),
                           QStringLiteral("0"),      QStringLiteral("-dispose"), QStringLiteral("Background")};
    for (int i = 0; i < frames; ++i) {
        // Two-digit numbering, frame00 to frame11, keeps the file names in frame order.
        const QString path = frameDir.filePath(QStringLiteral("frame%1.png").arg(i, 2, 10, QLatin1Char('0')));
        spinnerFrame(i, frames).save(path);
        arguments << path;
    }
    const QString target = outputRoot + QStringLiteral("/images/Animations/DefaultMacLoadingAnimation.gif");
    QDir().mkpath(QFileInfo(target).absolutePath());
    arguments << target;
    // execute returns convert's exit code, or a negative value if it could not start or crashed.
    // Any nonzero result counts as a failure.
    const int rc = QProcess::execute(QStringLiteral("convert"), arguments);
    std::printf("%s images/Animations/DefaultMacLoadingAnimation.gif\n", rc == 0 ? "wrote" : "FAILED");
    if (rc != 0)
        ++failures;
}

void drawMenuIcons()
{
    // Each entry pairs a normal and an active file name with one glyph painter. The two files
    // differ only in the colour passed in.
    struct MenuIcon
    {
        QString normal;
        QString active;
        std::function<void(QPainter &, const QColor &)> glyph;
    };
    // A 22-wide box inset by 5 centres the glyph in the 32×32 icon.
    const QRectF box(5, 5, 22, 22);
    const qreal w = 2.2;
    // The lambdas capture box and w by reference. They are only called before this function
    // returns.
    const QList<MenuIcon> icons {
        {QStringLiteral("ic_menu_main"), QStringLiteral("ic_menu_main_active"),
         [&](QPainter &p, const QColor &c) { globe(p, box, c, w); }},
        {QStringLiteral("ic_menu_settings"), QStringLiteral("ic_menu_settings_active"),
         [&](QPainter &p, const QColor &c) { gear(p, box, c); }},
        {QStringLiteral("ic_menu_about"), QStringLiteral("ic_menu_about_active"),
         [&](QPainter &p, const QColor &c) { infoCircle(p, box, c, w); }},
        {QStringLiteral("ic_menu_profile"), QStringLiteral("ic_menu_profile_active"),
         [&](QPainter &p, const QColor &c) { person(p, box, c, w); }},
        {QStringLiteral("ic_menu_help"), QStringLiteral("ic_menu copy 11"),
         [&](QPainter &p, const QColor &c) { questionCircle(p, box, c, w); }},
        {QStringLiteral("ic_menu_logout"), QStringLiteral("ic_menu_logout_active"),
         [&](QPainter &p, const QColor &c) { door(p, box, c, w); }},
    };
    for (const auto &icon : icons) {
        // Each entry yields four files: normal and active, each at 1x and @2x.
        png(icon.normal, QSize(32, 32), [&](QPainter &p, const QSizeF &) { icon.glyph(p, menuText); });
        png(icon.active, QSize(32, 32), [&](QPainter &p, const QSizeF &) { icon.glyph(p, menuActive); });
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform lets the tool run without a display. It is chosen only if the caller
    // has not set a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before fonts are registered and text is drawn.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <resources/common folder>\n", argv[0]);
        // Exit code 2 marks wrong usage, distinct from 1 for failed writes.
        return 2;
    }
    outputRoot = QString::fromLocal8Bit(argv[1]);
    // Registers the family that badgeFont requests, from a fixed system path.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"));

    png(QStringLiteral("logo_update"), QSize(40, 40), drawLogo);
    drawMenuIcons();
    png(QStringLiteral("btn_disconnect"), QSize(72, 100),
        [](QPainter &p, const QSizeF &s) { drawPowerButton(p, s, blueLight, blue.darker(115)); });
    png(QStringLiteral("btn_connect"), QSize(72, 100),
        [](QPainter &p, const QSizeF &s) { drawPowerButton(p, s, greenLight, green.darker(110)); });
    png(QStringLiteral("btn_restoring"), QSize(72, 100),
        [](QPainter &p, const QSizeF &s) { drawPowerButton(p, s, amberLight, amber.darker(110)); });
    // A file name and state for each tray icon. The loop hands each state by value into its
    // painter.
    const QPair<const char *, TrayState> trayIcons[] = {
        {"tray_disconnected", TrayState::Disconnected},
        {"tray_connecting", TrayState::Connecting},
        {"tray_connected", TrayState::Connected},
        {"tray_restoring", TrayState::Restoring},
    };
    for (const auto &tray : trayIcons) {
        const TrayState state = tray.second;
        png(QLatin1String(tray.first), QSize(32, 32),
            [state](QPainter &p, const QSizeF &s) { drawTrayIcon(p, s, state); });
    }
    png(QStringLiteral("btn_enter"), QSize(44, 44), drawEnter);
    png(QStringLiteral("app_store_btn"), QSize(66, 44), [](QPainter &p, const QSizeF &s) {
        drawStoreBadge(p, s, QStringLiteral("App"), QStringLiteral("Store"), phoneGlyph);
    });
    png(QStringLiteral("google_play_btn"), QSize(66, 44), [](QPainter &p, const QSizeF &s) {
        drawStoreBadge(p, s, QStringLiteral("Google"), QStringLiteral("Play"), playGlyph);
    });
    // A 16-wide box with 9 on each side centres the glyph in the 34×34 disc.
    const QRectF logBox(9, 9, 16, 16);
    png(QStringLiteral("ic_log_ip"), QSize(34, 34), [&](QPainter &p, const QSizeF &s) {
        drawLogIcon(p, s, blue, [&](QPainter &q) { globe(q, logBox, Qt::white, 1.6); });
    });
    png(QStringLiteral("ic_log_session"), QSize(34, 34), [&](QPainter &p, const QSizeF &s) {
        drawLogIcon(p, s, blue, [&](QPainter &q) { clock(q, logBox, Qt::white, 1.8); });
    });
    png(QStringLiteral("ic_log_downloaded"), QSize(34, 34), [&](QPainter &p, const QSizeF &s) {
        drawLogIcon(p, s, green, [&](QPainter &q) { verticalArrow(q, logBox, Qt::white, 2.2, true); });
    });
    png(QStringLiteral("ic_log_sent"), QSize(34, 34), [&](QPainter &p, const QSizeF &s) {
        drawLogIcon(p, s, red, [&](QPainter &q) { verticalArrow(q, logBox, Qt::white, 2.2, false); });
    });
    png(QStringLiteral("ic_no_connection"), QSize(48, 48), drawNoConnection);
    png(QStringLiteral("popup"), QSize(328, 86), drawPopup);
    png(QStringLiteral("switch_on"), QSize(44, 20), [](QPainter &p, const QSizeF &s) { drawSwitch(p, s, true); });
    png(QStringLiteral("switch_off"), QSize(44, 20), [](QPainter &p, const QSizeF &s) { drawSwitch(p, s, false); });
    // The placeholder flag is only used in its double size (64 x 48 shown).
    saveImage(paint(QSize(64, 48), 2, drawPlaceholderFlag), QStringLiteral("images/Flags/UN@2x.png"));
    // The only JPEG. It is saved at quality 92 at its pixel size, with no @2x variant.
    saveImage(drawBackground(QSize(800, 600)), QStringLiteral("images/about_bg.jpg"), "JPG", 92);
    // The GIF is written last, and its failure also counts toward the exit status.
    writeAnimation();

    // Returns 0 only if every image and the GIF were written.
    return failures == 0 ? 0 : 1;
}
