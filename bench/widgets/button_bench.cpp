// One DrawButton of a 39 x 37 icon button and of a 120 x 40 shaded button with text,
// each against QPushButton::render of a plain push button of the same size and content.
// Every iteration makes a new image, as every paint of the shaded button does.
//
//   button_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

#include "qt_benchmark_main.h"
#include "shade_styles.h"
#include "xShadeButton.h"

namespace {

const QString kIcons = QStringLiteral(":/button_test_icons/");
const QString kText = QStringLiteral("Zoom +");

void BM_DrawButton_Icon39x37(benchmark::State& state)
{
    CxShadeButton b;
    b.resize(39, 37);
    b.OnAttach(1000, btn::BS_PUSHBUTTON);
    b.SetIconPathPrefix(kIcons);
    b.LoadIcons(138, btn::BS_CENTER, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.DrawButton(0));
}
BENCHMARK(BM_DrawButton_Icon39x37);

void BM_QPushButtonRender_Icon39x37(benchmark::State& state)
{
    QPushButton b;
    b.resize(39, 37);
    b.setIcon(QIcon(QPixmap(kIcons + QStringLiteral("138.png"))));
    b.setIconSize(QSize(32, 32));
    for (auto _ : state) {
        QImage image(b.size(), QImage::Format_ARGB32_Premultiplied);
        b.render(&image);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_QPushButtonRender_Icon39x37);

void BM_DrawButton_ShadedText120x40(benchmark::State& state)
{
    CxShadeButton b;
    b.resize(120, 40);
    b.setText(kText);
    b.OnAttach(1000, btn::BS_PUSHBUTTON);
    b.BuildShadeImages(SHADE_DIAGONAL, 8, 30, 0, Qt::black);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.DrawButton(0));
}
BENCHMARK(BM_DrawButton_ShadedText120x40);

void BM_QPushButtonRender_Text120x40(benchmark::State& state)
{
    QPushButton b(kText);
    b.resize(120, 40);
    for (auto _ : state) {
        QImage image(b.size(), QImage::Format_ARGB32_Premultiplied);
        b.render(&image);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_QPushButtonRender_Text120x40);

}  // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
