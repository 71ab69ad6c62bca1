// HexTextToBytes on the longest built-in command and on a 4 KiB typed text, with Qt's
// QByteArray::fromHex on the same long text as the yardstick.
#include "command_tables.h"
#include "hex_command.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

std::string LongestBuiltInText()
{
    std::string longest;
    auto consider = [&](const char* t) {
        if (std::strlen(t) > longest.size())
            longest = t;
    };
    for (const auto& r : PressReleaseCommands())
        for (const ProtocolTexts* t : {&r.press, &r.release})
            consider(t->visca), consider(t->pelcoD), consider(t->pelcoP);
    for (const auto& r : SingleCommands())
        consider(r.text.visca), consider(r.text.pelcoD), consider(r.text.pelcoP);
    for (const auto& r : ClickPairCommands())
        consider(r.first), consider(r.second);
    return longest;
}

// 4096 characters of canonical pairs, as an operator might paste into the hex console.
std::string TypedText()
{
    CommandFrame bytes;
    while (bytes.size() * 3 + 3 <= 4096)
        bytes.push_back(static_cast<std::uint8_t>((bytes.size() * 37u + 11u) & 0xFF));
    std::string text = BytesToHexText(bytes);
    text.resize(4096, ' ');
    return text;
}

void BM_HexTextToBytes_BuiltIn(benchmark::State& state)
{
    const std::string text = LongestBuiltInText();
    CommandFrame frame;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HexTextToBytes(text, frame));
        benchmark::ClobberMemory();
    }
    state.SetLabel(text);
}
BENCHMARK(BM_HexTextToBytes_BuiltIn);

void BM_HexTextToBytes_4KiB(benchmark::State& state)
{
    const std::string text = TypedText();
    CommandFrame frame;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HexTextToBytes(text, frame));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_HexTextToBytes_4KiB);

void BM_QByteArrayFromHex_4KiB(benchmark::State& state)
{
    const std::string text = TypedText();
    const QByteArray input(text.data(), static_cast<qsizetype>(text.size()));
    for (auto _ : state) {
        QByteArray out = QByteArray::fromHex(input);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_QByteArrayFromHex_4KiB);

} // namespace

BENCHMARK_MAIN();
