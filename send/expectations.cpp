#include "expectations.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace send {

namespace {

using decode::Axis;

constexpr Way kWays[] = {
    {"left", Axis::Pan, -1, "to the left"},   {"right", Axis::Pan, +1, "to the right"},
    {"up", Axis::Tilt, +1, "up"},             {"down", Axis::Tilt, -1, "down"},
    {"tele", Axis::Zoom, +1, "toward tele"},  {"wide", Axis::Zoom, -1, "toward wide"},
    {"near", Axis::Focus, +1, "toward near"}, {"far", Axis::Focus, -1, "toward far"},
};

constexpr Axis kAxes[] = {Axis::Pan, Axis::Tilt, Axis::Zoom, Axis::Focus};

const Way& WayOf(Axis axis, int direction)
{
    for (const Way& w : kWays)
        if (w.axis == axis && w.direction == (direction < 0 ? -1 : 1))
            return w;
    return kWays[0];
}

// "pan moved 1152 to the left", "pan moved 0".
std::string MovedText(Axis axis, int moved)
{
    std::string text = std::string(AxisName(axis)) + " moved " + std::to_string(std::abs(moved));
    if (moved != 0)
        text += std::string(" ") + WayOf(axis, moved).phrase;
    return text;
}

// Each axis both readings have, and how far it went from `from` to `to`.
std::vector<std::pair<Axis, int>> Moves(const decode::Position& from, const decode::Position& to)
{
    std::vector<std::pair<Axis, int>> moves;
    for (const Axis a : kAxes)
        if (const auto moved = decode::Moved(a, from, to))
            moves.emplace_back(a, *moved);
    return moves;
}

std::string MovesText(const std::vector<std::pair<Axis, int>>& moves)
{
    std::string text;
    for (const auto& [axis, moved] : moves)
        text += (text.empty() ? "" : ", ") + std::string(AxisName(axis)) + " " + std::to_string(moved);
    return text;
}

} // namespace

std::span<const Way> Ways() { return kWays; }

const Way* FindWay(std::string_view name)
{
    const auto it = std::find_if(std::begin(kWays), std::end(kWays), [&](const Way& w) { return name == w.name; });
    return it == std::end(kWays) ? nullptr : it;
}

const char* AxisName(Axis axis)
{
    switch (axis) {
    case Axis::Pan: return "pan";
    case Axis::Tilt: return "tilt";
    case Axis::Zoom: return "zoom";
    case Axis::Focus: return "focus";
    }
    return "";
}

std::string PositionText(const decode::Position& position)
{
    std::string text;
    for (const Axis a : kAxes)
        if (const auto v = position.Of(a))
            text += (text.empty() ? "" : ", ") + std::string(AxisName(a)) + " " + std::to_string(*v);
    return text;
}

Verdict JudgeMoved(const Way& way, const decode::Position& before, const decode::Position& after, int tolerance)
{
    const auto moved = decode::Moved(way.axis, before, after);
    if (!moved)
        return {false, std::string("no ") + AxisName(way.axis) + " position to compare"};
    const int along = *moved * way.direction;
    const std::string tol = std::to_string(tolerance);
    if (along > tolerance)
        return {true, MovedText(way.axis, *moved) + ", more than " + tol};
    if (along < -tolerance)
        return {false, MovedText(way.axis, *moved) + ", not " + way.phrase};
    return {false, MovedText(way.axis, *moved) + ", not more than " + tol + " " + way.phrase};
}

Verdict JudgeStill(const decode::Position& before, const decode::Position& after, int tolerance)
{
    const auto moves = Moves(before, after);
    std::string beyond;
    for (const auto& [axis, moved] : moves)
        if (std::abs(moved) > tolerance)
            beyond += (beyond.empty() ? "" : ", ") + MovedText(axis, moved);
    if (!beyond.empty())
        return {false, beyond + ", more than " + std::to_string(tolerance)};
    return {true, "nothing moved more than " + std::to_string(tolerance) + " (" + MovesText(moves) + ")"};
}

Verdict JudgePreset(int preset, const decode::Position& stored, const decode::Position& after, int tolerance)
{
    const auto moves = Moves(stored, after);
    const std::string name = "preset " + std::to_string(preset);
    std::string beyond;
    for (const auto& [axis, off] : moves)
        if (std::abs(off) > tolerance)
            beyond += std::string(beyond.empty() ? "" : ", ") + AxisName(axis) + " off by " + std::to_string(std::abs(off))
                + " " + WayOf(axis, off).phrase;
    if (!beyond.empty())
        return {false, "not at " + name + ": " + beyond + ", more than " + std::to_string(tolerance)};
    return {true, "at " + name + " within " + std::to_string(tolerance) + " (" + MovesText(moves) + " from it)"};
}

} // namespace send
