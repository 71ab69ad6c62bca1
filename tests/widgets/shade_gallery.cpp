// Writes one PNG per shade style of a 120 x 40 button, for looking at by eye:
//   shade_gallery [folder]   (default: the current folder)
// Each file holds the normal, hover and focus images of the style, on two colour sets:
// grey system colours and a blue set that shows the ramp more strongly.
#include "dib_draw.h"
#include "shade_styles.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

struct ColourSet {
    DibColor highlight, face, shadow;
};

const char* const kNames[] = {"noise",     "diagonal",  "vgradient", "hgradient", "vbump",
                              "hbump",     "crossbump", "roundbump", "streaks"};

}  // namespace

int main(int argc, char** argv)
{
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const ColourSet sets[] = {
        {DibRgb(255, 255, 255), DibRgb(212, 208, 200), DibRgb(128, 128, 128)},
        {DibRgb(230, 240, 255), DibRgb(70, 110, 190), DibRgb(10, 20, 60)},
    };
    constexpr int kW = 120, kH = 40, kGap = 6;
    ShadeRandom random = DefaultShadeRandom();
    for (std::uint32_t style = 0; style <= SHADE_STREAKS; ++style) {
        QImage sheet(2 * kW + 3 * kGap, 2 * (kH + kGap) + kGap, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        for (int s = 0; s < 2; ++s) {
            ShadeParams p;
            p.width = kW;
            p.height = kH;
            p.margin = 4;
            p.highlight = sets[s].highlight;
            p.face = sets[s].face;
            p.shadow = sets[s].shadow;
            p.style = style;
            p.grain = 8;
            p.highlightPercent = 30;
            const ShadeImages images = MakeShadeImages(p, random);
            const int y = kGap + s * (kH + kGap);
            images.normal.Draw(&painter, kGap, y);
            // Hover, with the focus lines where the button draws them (inset 4).
            const int x = 2 * kGap + kW;
            images.hover.Draw(&painter, x, y);
            images.focusH.Draw(&painter, x + 5, y + 4);
            images.focusH.Draw(&painter, x + 5, y + kH - 4);
            images.focusV.Draw(&painter, x + 4, y + 5);
            images.focusV.Draw(&painter, x + kW - 4, y + 5);
        }
        painter.end();
        const QString path =
            folder.filePath(QStringLiteral("shade_%1_%2.png").arg(style).arg(kNames[style]));
        if (!sheet.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
