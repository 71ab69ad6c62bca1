// Draws the program's icons: the application icon 128 (32 x 32 and 16 x 16), the same icon as
// brenlo.ico for the Windows programs (16 to 256 pixels), and the grey symbols 130-140 of the
// pan/tilt pad and the zoom buttons, each 32 x 32 on a transparent background. Run it once with
// the icons folder as argument and commit the files it writes; the build only packs the
// committed files.
//
//   make_icons <folder>
//   make_icons --hicolor <folder>
//
// --hicolor draws the application icon alone at the sizes of the desktop's icon theme,
// <folder>/<N>x<N>/apps/brenlo.png, for the installed menu entry; the build runs it.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The two greys of every pad symbol: a dark grey fill and a darker edge. Both stay well below
// the shadow grey (128) that a disabled button embosses its icon in, so an enabled pad
// reads clearly darker than a disabled one.
const QColor kFill(80, 80, 80);
const QColor kEdge(40, 40, 40);

QImage Draw(int size, const std::function<void(QPainter&)>& paint)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    paint(p);
    p.end();
    return image;
}

void FillPolygon(QPainter& p, const QPolygonF& polygon)
{
    p.setPen(QPen(kEdge, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(kFill);
    p.drawPolygon(polygon);
}

// Coordinates are pixel edges of the 32 x 32 grid; +0.5 puts a one-pixel line on pixel centres.
QPolygonF Triangle(QPointF a, QPointF b, QPointF c)
{
    return QPolygonF{} << a << b << c;
}

void Bar(QPainter& p, QRectF r)
{
    p.setPen(QPen(kEdge, 1.0));
    p.setBrush(kFill);
    p.drawRect(r);
}

void ApplicationIcon(QPainter& p, int size)
{
    // A camera head on a pan/tilt base: body, lens and the foot, in the same greys with a
    // blue lens so the icon stands out in the task bar.
    const qreal s = size / 32.0;
    p.scale(s, s);
    p.setPen(QPen(kEdge, 1.0));
    p.setBrush(QColor(160, 160, 160));
    p.drawRoundedRect(QRectF(3.5, 7.5, 20, 12), 2, 2);              // body
    p.setBrush(QColor(96, 96, 96));
    p.drawPolygon(QPolygonF{} << QPointF(23.5, 10.5) << QPointF(29.5, 7.5)
                              << QPointF(29.5, 19.5) << QPointF(23.5, 16.5));  // lens hood
    p.setBrush(QColor(40, 90, 170));
    p.drawEllipse(QPointF(13.5, 13.5), 3.5, 3.5);                   // lens
    p.setBrush(kFill);
    p.drawRect(QRectF(11.5, 19.5, 4, 5));                           // neck
    p.drawRoundedRect(QRectF(5.5, 24.5, 16, 4), 1.5, 1.5);          // base
}

bool Save(const QImage& image, const QString& folder, const QString& name)
{
    const QString path = folder + '/' + name + ".png";
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The application icon at every size a desktop's hicolor theme looks for it.
bool SaveThemeIcons(const QString& folder)
{
    bool ok = true;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        ok = QDir().mkpath(apps) && ok;
        ok = Save(Draw(size, [size](QPainter& p) { ApplicationIcon(p, size); }), apps, "brenlo") && ok;
    }
    return ok;
}

void Put16(QByteArray& out, std::uint16_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

void Put32(QByteArray& out, std::uint32_t v)
{
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

// One image of an icon file as Windows reads it at every version: a bitmap of 32 bits a pixel,
// blue, green, red, alpha, bottom row first, under a header that gives twice the height, and
// then the 1-bit mask of the transparent pixels that older readers use.
QByteArray IconBitmap(const QImage& icon)
{
    const QImage image = icon.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    const int maskRow = ((w + 31) / 32) * 4;
    QByteArray out;
    Put32(out, 40);  // BITMAPINFOHEADER
    Put32(out, static_cast<std::uint32_t>(w));
    Put32(out, static_cast<std::uint32_t>(2 * h));
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);  // BI_RGB
    Put32(out, static_cast<std::uint32_t>(w * h * 4 + maskRow * h));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            Put32(out, image.pixel(x, y));  // 0xAARRGGBB is B, G, R, A in little-endian order
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskRow, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(image.pixel(x, y)) == 0)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

// The application icon as a Windows icon file: every size Explorer, the Start menu and the
// task bar ask for, the largest as PNG (as Windows keeps 256 x 256 icons).
bool SaveWindowsIcon(const QString& path)
{
    const int sizes[] = {16, 24, 32, 48, 64, 256};
    std::vector<QByteArray> images;
    for (const int size : sizes) {
        const QImage image = Draw(size, [size](QPainter& p) { ApplicationIcon(p, size); });
        if (size < 256) {
            images.push_back(IconBitmap(image));
            continue;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        images.push_back(png);
    }
    QByteArray out;
    Put16(out, 0);
    Put16(out, 1);  // an icon, not a cursor
    Put16(out, static_cast<std::uint16_t>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.append(static_cast<char>(sizes[i] & 0xFF));  // 256 is written as 0
        out.append(static_cast<char>(sizes[i] & 0xFF));
        out.append('\0');  // no palette
        out.append('\0');
        Put16(out, 1);   // planes
        Put16(out, 32);  // bits a pixel
        Put32(out, static_cast<std::uint32_t>(images[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const QByteArray& image : images)
        out.append(image);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--hicolor") == 0)
        return SaveThemeIcons(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <folder>\n       make_icons --hicolor <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    // Arrow triangles: 22 pixels long on their axis, 12 deep, centred on (16, 16).
    const auto arrow = [](QPointF tip, QPointF b1, QPointF b2) {
        return [=](QPainter& p) { FillPolygon(p, Triangle(tip, b1, b2)); };
    };
    // Corner triangles: the right angle sits in the named corner, legs 20 pixels.
    const auto corner = [](QPointF a, QPointF b, QPointF c) {
        return [=](QPainter& p) { FillPolygon(p, Triangle(a, b, c)); };
    };

    struct Icon {
        const char* name;
        std::function<void(QPainter&)> paint;
    };
    const Icon icons[] = {
        {"130", arrow({8.5, 16}, {21.5, 5.5}, {21.5, 26.5})},    // left
        {"131", arrow({23.5, 16}, {10.5, 5.5}, {10.5, 26.5})},   // right
        {"132", arrow({16, 8.5}, {5.5, 21.5}, {26.5, 21.5})},    // up
        {"133", arrow({16, 23.5}, {5.5, 10.5}, {26.5, 10.5})},   // down
        {"134", corner({6.5, 6.5}, {25.5, 6.5}, {6.5, 25.5})},   // upper-left corner
        {"135", corner({6.5, 25.5}, {6.5, 6.5}, {25.5, 25.5})},  // lower-left corner
        {"136", corner({25.5, 6.5}, {6.5, 6.5}, {25.5, 25.5})},  // upper-right corner
        {"137", corner({25.5, 25.5}, {25.5, 6.5}, {6.5, 25.5})}, // lower-right corner
        {"138",
         [](QPainter& p) {
             // A letter A inside a square outline; drawn as strokes so no font is involved.
             p.setBrush(Qt::NoBrush);
             p.setPen(QPen(kEdge, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
             p.drawRect(QRectF(5, 5, 22, 22));
             p.setPen(QPen(kFill.darker(130), 2.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
             QPainterPath a;
             a.moveTo(10.5, 23.5);
             a.lineTo(16, 8.5);
             a.lineTo(21.5, 23.5);
             a.moveTo(12.5, 18.5);
             a.lineTo(19.5, 18.5);
             p.drawPath(a);
         }},
        {"139", [](QPainter& p) { Bar(p, QRectF(6.5, 13.5, 19, 5)); }},  // minus
        {"140",
         [](QPainter& p) {  // plus: one outline around both bars
             QPainterPath across, down;
             across.addRect(QRectF(6.5, 13.5, 19, 5));
             down.addRect(QRectF(13.5, 6.5, 5, 19));
             p.setPen(QPen(kEdge, 1.0));
             p.setBrush(kFill);
             p.drawPath(across.united(down));
         }},
    };

    bool ok = true;
    for (const Icon& icon : icons)
        ok = Save(Draw(32, icon.paint), folder, icon.name) && ok;
    ok = Save(Draw(32, [](QPainter& p) { ApplicationIcon(p, 32); }), folder, "128") && ok;
    ok = Save(Draw(16, [](QPainter& p) { ApplicationIcon(p, 16); }), folder, "128_16") && ok;
    ok = SaveWindowsIcon(folder + "/brenlo.ico") && ok;
    return ok ? 0 : 1;
}
